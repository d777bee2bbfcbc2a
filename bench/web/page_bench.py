"""The font page's redraw in a real browser: a 200-character text in a
bigfont pair (fonts/shxsans + kst32b-sjis) typed one character at a time.
Reports the time of the page's redraw (drawing and SVG update, measured by
the page with performance.now) and the time until the next frame has been
laid out and painted.

  /usr/bin/python3 bench/web/page_bench.py [WEB_DIR] [BIGFONT]

WEB_DIR: the built page (build-web/ by default, scripts/web.sh build makes
it); BIGFONT: kst32b-sjis.shx from SHXTEXT_TEST_FONTS or ../shared/fonts."""
import json
import os
import statistics
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
root = os.path.join(here, "..", "..")
sys.path.insert(0, os.path.join(root, "tests", "web"))
import page_harness  # noqa: E402

web_dir = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build-web"))
fonts = os.environ.get("SHXTEXT_TEST_FONTS", os.path.join(root, "..", "shared", "fonts"))
bigfont = os.path.realpath(sys.argv[2] if len(sys.argv) > 2 else os.path.join(fonts, "kst32b-sjis.shx"))
primary = os.path.realpath(os.path.join(root, "fonts", "shxsans.shx"))

reason = page_harness.missing_tools()
if reason:
    sys.exit(f"cannot run: {reason}")

SCRIPT = """
const [typed, done] = [arguments[0], arguments[arguments.length - 1]];
const page = window.shxtextPage;
const field = document.getElementById("text");
const redraws = [], frames = [];
let i = 0;
function step() {
  if (i === typed.length) { done({ redraws, frames, strokes: page.state.arcs.length }); return; }
  const started = performance.now();
  field.value = typed[i++];
  field.dispatchEvent(new Event("input"));
  redraws.push(page.state.lastRedrawMs);
  requestAnimationFrame(() => setTimeout(() => { frames.push(performance.now() - started); step(); }, 0));
}
step();
"""

server = page_harness.PageServer(web_dir)
browser = page_harness.Browser(tempfile.mkdtemp(prefix="shxtext-bench-"))
try:
    assert browser.open_page(server.url) is True
    driver = browser.driver
    driver.find_element("id", "font").send_keys(primary + "\n" + bigfont)
    driver.set_script_timeout(120)
    driver.execute_async_script(
        "const done = arguments[arguments.length - 1];"
        "(function wait() { const s = window.shxtextPage.state;"
        " if (s.font && s.font.info.bigfont) done(); else setTimeout(wait, 20); })();")
    characters = driver.execute_script(
        "const f = window.shxtextPage.state.font;"
        "return [...f.characters('bigfont')].filter((c) => c > 0x3000).slice(0, 400);")
    # Latin words and kanji, about a third of them double-byte, 200 in all.
    text = []
    for k in range(200):
        text.append(chr(characters[(7 * k) % len(characters)]) if k % 3 == 2 else "Hallo Welt "[k % 11])
    text = "".join(text)
    typed = [text[:n] for n in range(150, 201)] * 2  # the last 50 keystrokes, twice
    result = driver.execute_async_script(SCRIPT, typed)
    redraws, frames = result["redraws"][10:], result["frames"][10:]
    print(f"pair {os.path.basename(primary)} + {os.path.basename(bigfont)}, {len(text)} characters, "
          f"{result['strokes']} strokes, chromium headless")
    print(f"redraw (draw + SVG update): median {statistics.median(redraws):.2f} ms, "
          f"max {max(redraws):.2f} ms over {len(redraws)} keystrokes")
    print(f"until the next frame painted: median {statistics.median(frames):.2f} ms, max {max(frames):.2f} ms")
    # The specimen of the pair's 6,500 characters scrolled through a screen at a time.
    scrolls = driver.execute_script("""
        const box = document.getElementById("specimen"), times = [];
        for (let top = 0; top < box.scrollHeight - box.clientHeight; top += box.clientHeight) {
          box.scrollTop = top;
          const started = performance.now();
          window.shxtextPage.renderSpecimen();
          times.push(performance.now() - started);
        }
        return [times, document.querySelectorAll("#specimen .cell").length];""")
    times, cells = scrolls
    print(f"specimen, a screen further each time: median {statistics.median(times):.2f} ms, "
          f"max {max(times):.2f} ms over {len(times)} screens ({cells} cells made at a time)")
    print(json.dumps({"redraw_median_ms": statistics.median(redraws), "frame_median_ms": statistics.median(frames),
                      "specimen_screen_median_ms": statistics.median(times)}))
finally:
    browser.close()
    server.close()

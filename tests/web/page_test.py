"""The font page in a real browser (Debian's chromium, driven by Selenium):
it loads without console errors; a font chosen through input#font and a text
typed into input#text are drawn into svg#drawing with the strokes the command
line draws (the C library's, where the command line cannot draw SVG); the
specimen shows the font's characters; the SVG download holds the same
strokes; a damaged file shows its reason. Screenshots go to
SHXTEXT_SCREENSHOTS for a person to look at.

Skipped (exit 77) without chromium, chromedriver or Selenium."""
import json
import os
import subprocess
import sys
import tempfile
import time
import unittest
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
try:
    import page_harness
    from selenium.webdriver.common.by import By
except ImportError as error:  # no Selenium
    print(f"skipped: the page's test needs python3-selenium ({error})")
    sys.exit(77)

SOURCE = os.environ.get("SHXTEXT_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
WEB_DIR = os.environ["SHXTEXT_WEB_DIR"]
REFERENCE = os.environ["SHXTEXT_REFERENCE"]
PROGRAM = os.environ.get("SHXTEXT_PROGRAM", "")
PROJECT_FONTS = os.environ["SHXTEXT_PROJECT_FONTS"]
FIXTURES = os.environ["SHXTEXT_FIXTURES"]
SCREENSHOTS = os.environ.get("SHXTEXT_SCREENSHOTS", os.path.join(tempfile.gettempdir(), "shxtext-web-screenshots"))
REAL_FONTS = os.environ.get("SHXTEXT_TEST_FONTS", os.path.join(SOURCE, "..", "shared", "fonts"))

SVG = "{http://www.w3.org/2000/svg}"


def real_font(name):
    path = os.path.realpath(os.path.join(REAL_FONTS, name))
    return path if os.path.exists(path) else None


def reference(font, bigfont, text, style, arcs=True):
    """The C library's strokes (x, y, bulge per vertex with arcs) or its error."""
    height = style.get("height", 10)
    # The page flattens distorted arcs within height / 2000, as the command line does.
    fields = [font, bigfont or "-", height, style.get("widthFactor", 1), style.get("oblique", 0),
              style.get("rotation", 0), style.get("halign", "left"), style.get("valign", "baseline"),
              repr(height / 2000), 1 if arcs else 0, text.encode().hex()]
    out = subprocess.run([REFERENCE], input="\t".join(map(str, fields)) + "\n", capture_output=True, text=True,
                         check=True).stdout
    return json.loads(out)


def pieces_of_strokes(strokes):
    """Strokes of x, y, bulge as the path pieces read_path gives: y negated,
    an arc's radius from its chord and bulge, sweep flag 1 for clockwise."""
    subpaths = []
    for v in strokes:
        pieces = [("M", (v[0], -v[1]))]
        for i in range(3, len(v), 3):
            x, y, bulge = v[i], v[i + 1], v[i + 2]
            if bulge == 0:
                pieces.append(("L", (x, -y)))
            else:
                chord = ((x - v[i - 3]) ** 2 + (y - v[i - 2]) ** 2) ** 0.5
                radius = chord * (1 + bulge * bulge) / (4 * abs(bulge))
                pieces.append(("A", (radius, radius, 0.0, 0.0, 0.0 if bulge > 0 else 1.0, x, -y)))
        subpaths.append(pieces)
    return subpaths


def same_pieces(got, expected, relative=1e-12):
    if len(got) != len(expected):
        return f"{len(got)} strokes, expected {len(expected)}"
    for index, (a, b) in enumerate(zip(got, expected)):
        if len(a) != len(b):
            return f"stroke {index}: {len(a)} pieces, expected {len(b)}"
        for (ca, na), (cb, nb) in zip(a, b):
            if ca != cb or len(na) != len(nb):
                return f"stroke {index}: {ca} {na}, expected {cb} {nb}"
            for k, (x, y) in enumerate(zip(na, nb)):
                close = abs(x - y) <= relative * max(1.0, abs(y)) if ca == "A" and k < 2 else x == y
                if not close:
                    return f"stroke {index}: {ca} {na}, expected {cb} {nb}"
    return None


def paths_of_document(svg_text):
    root = ElementTree.fromstring(svg_text.encode())
    return [path.get("d") for path in root.iter(f"{SVG}path")]


def command_line_draws_svg():
    if not PROGRAM or not os.access(PROGRAM, os.X_OK):
        return False
    help_text = subprocess.run([PROGRAM, "--help"], capture_output=True, text=True).stdout
    return "--stroke-width" in help_text and "--height" in help_text


def command_line_paths(font, bigfont, text, style, folder):
    """The command line's SVG drawing of the text in the style: the d of its
    paths. Its --angle turns clockwise, the style's rotation counterclockwise."""
    output = os.path.join(folder, "command-line.svg")
    name = f"{font},{bigfont}" if bigfont else font
    options = ["--height", str(style.get("height", 10)), "--width-factor", str(style.get("widthFactor", 1)),
               "--oblique", str(style.get("oblique", 0)), "--align", style.get("halign", "left"),
               "--valign", style.get("valign", "baseline")]
    if style.get("rotation", 0):
        options.append(f"--angle={-style['rotation']}")
    subprocess.run([PROGRAM, "-o", output, *options, name, text], check=True, capture_output=True)
    with open(output, encoding="utf-8") as file:
        return paths_of_document(file.read())


class FontPage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        reason = page_harness.missing_tools()
        if reason:
            raise unittest.SkipTest(reason)
        os.makedirs(SCREENSHOTS, exist_ok=True)
        cls.downloads = tempfile.mkdtemp(prefix="shxtext-downloads-")
        cls.work = tempfile.mkdtemp(prefix="shxtext-page-")
        cls.server = page_harness.PageServer(WEB_DIR)
        cls.browser = page_harness.Browser(cls.downloads)
        cls.driver = cls.browser.driver
        cls.loaded = cls.browser.open_page(cls.server.url)
        cls.latin = real_font("hershey-list-timesr.shx") or os.path.join(PROJECT_FONTS, "shxsans.shx")
        cls.with_arcs = real_font("librecad-iso-arcs.shx") or os.path.join(PROJECT_FONTS, "shxround.shx")
        cls.cli = command_line_draws_svg()
        if not cls.cli:
            print("note: the command line draws no SVG drawings here; the page is compared with the C library")

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls.server.close()

    # ---- helpers ---------------------------------------------------------------

    def screenshot(self, name):
        self.driver.save_screenshot(os.path.join(SCREENSHOTS, name))

    def choose(self, *paths):
        field = self.driver.find_element(By.ID, "font")
        field.clear()
        field.send_keys("\n".join(os.path.realpath(path) for path in paths))

    def wait_for(self, script, what, seconds=20):
        deadline = time.time() + seconds
        while time.time() < deadline:
            value = self.driver.execute_script(script)
            if value:
                return value
            time.sleep(0.05)
        self.fail(f"timed out waiting for {what}")

    def wait_for_font(self, name):
        self.wait_for(f"return window.shxtextPage.state.fileNames[0] === {json.dumps(os.path.basename(name))};",
                      f"the font {name}")

    def type_text(self, text):
        field = self.driver.find_element(By.ID, "text")
        field.clear()
        field.send_keys(text)
        self.wait_for(f"return window.shxtextPage.state.text === {json.dumps(text)};", "the text drawn")

    def set_field(self, element_id, value):
        self.driver.execute_script(
            "const field = document.getElementById(arguments[0]); field.value = arguments[1];"
            "field.dispatchEvent(new Event(field.tagName === 'SELECT' ? 'change' : 'input'));",
            element_id, value)

    def reset_style(self):
        for element_id, value in (("height", "10"), ("width-factor", "1"), ("oblique", "0"), ("rotation", "0"),
                                  ("halign", "left"), ("valign", "baseline")):
            self.set_field(element_id, value)

    def drawing_paths(self):
        return self.driver.execute_script(
            "return [...document.querySelectorAll('svg#drawing path')].map((p) => p.getAttribute('d'));")

    def assert_drawing_is(self, font, bigfont, text, style, paths):
        """The page's paths are the C library's strokes and, where the command
        line draws SVG, the paths of its drawing."""
        got = [piece for d in paths for piece in page_harness.read_path(d)]
        answer = reference(font, bigfont, text, style)
        self.assertNotIn("error", answer)
        problem = same_pieces(got, pieces_of_strokes(answer["strokes"]))
        self.assertIsNone(problem, f"{text!r} in {style}")
        self.assertGreater(len(got), 0)
        if self.cli:
            expected = command_line_paths(font, bigfont, text, style, self.work)
            self.assertEqual(len(paths), len(expected), f"{text!r} in {style}")
            for mine, theirs in zip(paths, expected):
                self.assertTrue(page_harness.paths_equal(mine, theirs), f"{mine} != {theirs} in {style}")

    # ---- tests -----------------------------------------------------------------

    def test_1_loads_without_console_errors(self):
        self.assertIs(self.loaded, True, f"the module did not load: {self.loaded}")
        self.assertEqual(self.browser.console_errors(), [])
        self.assertTrue(self.driver.find_element(By.ID, "error").get_attribute("hidden"))
        self.screenshot("01-loaded.png")

    def test_2_typed_text_is_drawn_as_the_command_line_draws_it(self):
        self.choose(self.latin)
        self.wait_for_font(self.latin)
        text = "Hallo Welt, 0123 (Ag)"
        self.type_text(text)
        paths = self.drawing_paths()
        self.assert_drawing_is(self.latin, None, text, {"height": 10}, paths)
        self.screenshot("02-latin.png")

        # The style's fields redraw it; arcs stay arcs where the style keeps circles circles.
        self.addCleanup(self.reset_style)
        self.choose(self.with_arcs)
        self.wait_for_font(self.with_arcs)
        self.type_text("Rund 0 @ 8")
        for style in ({"height": 10}, {"height": 4, "rotation": 30, "halign": "center", "valign": "middle"},
                      {"height": 6, "widthFactor": 0.8, "oblique": 15, "halign": "right", "valign": "top"}):
            for element_id, key, default in (("height", "height", 10), ("width-factor", "widthFactor", 1),
                                             ("oblique", "oblique", 0), ("rotation", "rotation", 0),
                                             ("halign", "halign", "left"), ("valign", "valign", "baseline")):
                self.set_field(element_id, str(style.get(key, default)))
            paths = self.drawing_paths()
            self.assert_drawing_is(self.with_arcs, None, "Rund 0 @ 8", style, paths)
            has_arcs = any("A" in d for d in paths)
            self.assertEqual(has_arcs, "oblique" not in style, f"arcs kept only when circles stay circles: {style}")
        self.screenshot("03-arcs-styled.png")

    def test_3_the_specimen_shows_the_characters(self):
        self.choose(self.latin)
        self.wait_for_font(self.latin)
        cells = self.driver.find_elements(By.CSS_SELECTOR, "#specimen .cell")
        self.assertGreater(len(cells), 10)
        first = {cell.get_attribute("data-code"): cell for cell in cells}
        self.assertIn("65", first, "A is among the first characters")
        label = first["65"].find_element(By.CSS_SELECTOR, ".label").text
        self.assertIn("0x41", label)
        self.assertIn("A", label)
        d = first["65"].find_element(By.CSS_SELECTOR, "path").get_attribute("d")
        self.assertTrue(d.startswith("M"), d)
        # A character clicked in the grid is added to the text and drawn.
        self.type_text("Z")
        # (Clicked from the page's script: scrolling makes the grid's cells anew.)
        self.driver.execute_script("document.querySelector('#specimen .cell[data-code=\"65\"]').click();")
        self.wait_for("return window.shxtextPage.state.text === 'ZA';", "the clicked character drawn")

        # A pair's bigfont has thousands: only those in view exist, and
        # scrolling to the end brings the last ones.
        sjis, ascii_part = real_font("kst32b-sjis.shx"), real_font("kst32b-ascii.shx")
        bigfont = sjis or os.path.join(FIXTURES, "bigfont.shx")
        primary = ascii_part or os.path.join(PROJECT_FONTS, "shxsans.shx")
        self.choose(primary, bigfont)
        self.wait_for_font(primary)
        count = self.driver.execute_script("return document.getElementById('specimen-count').textContent;")
        total = self.driver.execute_script(
            "const f = window.shxtextPage.state.font; return f.codes().length + f.codes('bigfont').length;")
        self.assertIn(f"{total:,}", count)
        rendered = len(self.driver.find_elements(By.CSS_SELECTOR, "#specimen .cell"))
        if total > 1000:
            self.assertLess(rendered, 600, "only the cells in view are made")
        last_code = self.driver.execute_script(
            "const c = window.shxtextPage.state.font.codes('bigfont'); return c[c.length - 1];")
        self.driver.execute_script("const s = document.getElementById('specimen'); s.scrollTop = s.scrollHeight;")
        self.wait_for(f"return document.querySelector('#specimen .cell[data-code=\"{last_code}\"]') !== null;",
                      "the last character after scrolling")
        self.type_text("Kanji \u6f22\u5b57 \u3042\u3044")
        self.assert_drawing_is(primary, bigfont, "Kanji \u6f22\u5b57 \u3042\u3044", {"height": 10},
                               self.drawing_paths())
        self.screenshot("04-pair-specimen.png")

    def test_4_downloads_hold_the_drawing(self):
        self.choose(self.latin)
        self.wait_for_font(self.latin)
        text = "Download 42"
        self.type_text(text)
        page_paths = self.drawing_paths()
        for name in os.listdir(self.downloads):
            os.remove(os.path.join(self.downloads, name))
        stem = os.path.splitext(os.path.basename(self.latin))[0]
        for button, suffix in (("download-svg", ".svg"), ("download-dxf", ".dxf"), ("download-png", ".png")):
            self.driver.find_element(By.ID, button).click()
            target = os.path.join(self.downloads, stem + suffix)
            deadline = time.time() + 20
            while not os.path.exists(target) and time.time() < deadline:
                time.sleep(0.05)
            self.assertTrue(os.path.exists(target), f"{suffix} downloaded")
        time.sleep(0.3)  # the last bytes written
        with open(os.path.join(self.downloads, stem + ".svg"), encoding="utf-8") as file:
            saved = paths_of_document(file.read())
        self.assertEqual(saved, page_paths)
        self.assert_drawing_is(self.latin, None, text, {"height": 10}, saved)
        with open(os.path.join(self.downloads, stem + ".dxf"), encoding="ascii") as file:
            dxf = file.read().split("\n")
        self.assertEqual(dxf.count("LWPOLYLINE"), len(page_paths))
        self.assertIn("AC1015", dxf)
        with open(os.path.join(self.downloads, stem + ".png"), "rb") as file:
            self.assertEqual(file.read(8), b"\x89PNG\r\n\x1a\n")

    def test_5_a_damaged_file_shows_its_reason(self):
        damaged = os.path.join(FIXTURES, "damaged.shx")
        answer = reference(damaged, None, "A", {})
        self.assertIn("error", answer)
        self.choose(damaged)
        self.wait_for("return !document.getElementById('error').hidden;", "the error shown")
        shown = self.driver.find_element(By.ID, "error").text
        self.assertIn("damaged.shx cannot be read", shown)
        self.assertIn(answer["message"], shown)
        self.screenshot("05-damaged.png")

    def test_6_themes_and_a_phone(self):
        self.choose(self.latin)
        self.wait_for_font(self.latin)
        self.type_text("Hallo Welt")
        self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia",
                                    {"features": [{"name": "prefers-color-scheme", "value": "dark"}]})
        background = self.driver.execute_script("return getComputedStyle(document.body).backgroundColor;")
        self.assertEqual(background, "rgb(18, 20, 24)", "the dark theme follows the system")
        self.screenshot("06-dark.png")
        self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia",
                                    {"features": [{"name": "prefers-color-scheme", "value": "light"}]})
        self.driver.set_window_size(390, 844)
        time.sleep(0.3)
        width = self.driver.execute_script("return document.documentElement.scrollWidth;")
        inner = self.driver.execute_script("return window.innerWidth;")
        self.assertLessEqual(width, inner, "nothing wider than a phone's screen")
        self.screenshot("07-phone.png")
        self.driver.set_window_size(1366, 900)
        self.assertEqual(self.browser.console_errors(), [])


if __name__ == "__main__":
    result = unittest.main(exit=False, verbosity=2).result
    if result.skipped and not result.failures and not result.errors and result.testsRun <= len(result.skipped):
        print("skipped: " + result.skipped[0][1])
        sys.exit(77)
    sys.exit(0 if result.wasSuccessful() else 1)

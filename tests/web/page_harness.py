"""The font page in a real browser: a server of the built page on 127.0.0.1
(a free port), and Debian's chromium driven by Selenium, headless, with a
profile of its own and downloads into a folder of the caller's choice.
Used by the page's test and its benchmark."""
import functools
import http.server
import os
import re
import shutil
import tempfile
import threading

from selenium import webdriver
from selenium.webdriver.chrome.service import Service


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".mjs": "text/javascript",
        ".js": "text/javascript",
        ".wasm": "application/wasm",
    }

    def log_message(self, *args):
        pass


class PageServer:
    """Serves `folder` on 127.0.0.1 at a port the system picks."""

    def __init__(self, folder):
        handler = functools.partial(QuietHandler, directory=folder)
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}/"
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def missing_tools():
    """Why the browser cannot be run here, or None."""
    for variable, name in (("SHXTEXT_CHROMIUM", "chromium"), ("SHXTEXT_CHROMEDRIVER", "chromedriver")):
        path = os.environ.get(variable) or shutil.which(name)
        if not path or not os.access(path, os.X_OK):
            return f"no {name} (scripts/setup.sh installs chromium and chromium-driver)"
    return None


class Browser:
    """A headless chromium with a fresh profile; downloads go to `downloads`."""

    def __init__(self, downloads, width=1366, height=900):
        self.profile = tempfile.mkdtemp(prefix="shxtext-chromium-")
        options = webdriver.ChromeOptions()
        options.binary_location = os.environ.get("SHXTEXT_CHROMIUM") or shutil.which("chromium")
        for argument in ("--headless=new", "--disable-gpu", "--disable-quic", "--no-first-run",
                         "--disable-background-networking", "--disable-component-update", "--disable-sync",
                         "--disable-dev-shm-usage", f"--user-data-dir={self.profile}",
                         f"--window-size={width},{height}"):
            options.add_argument(argument)
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")  # chromium's sandbox refuses to run as root
        options.add_experimental_option("prefs", {
            "download.default_directory": downloads,
            "download.prompt_for_download": False,
            "download.directory_upgrade": True,
            "safebrowsing.enabled": False,
        })
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        service = Service(os.environ.get("SHXTEXT_CHROMEDRIVER") or shutil.which("chromedriver"))
        self.driver = webdriver.Chrome(service=service, options=options)
        # Headless chromium saves downloads only where it is told to.
        self.driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                                    {"behavior": "allow", "downloadPath": downloads})

    def open_page(self, url):
        """Loads the page and waits for its module (and any bundled font)."""
        self.driver.get(url)
        self.driver.set_script_timeout(60)
        return self.driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "window.shxtextPage.ready.then(() => done(window.shxtextPage.state.shx !== null),"
            "                              (error) => done(String(error)));")

    def console_errors(self):
        return [entry for entry in self.driver.get_log("browser") if entry.get("level") == "SEVERE"]

    def close(self):
        try:
            self.driver.quit()
        finally:
            shutil.rmtree(self.profile, ignore_errors=True)


# ---- SVG path data ----------------------------------------------------------------

_TOKEN = re.compile(r"[MLAZmlaz]|[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?")


def read_path(d):
    """The subpaths of path data made of absolute M, L, A and Z: each a list of
    (command, numbers) pieces, with Z as a piece back to the start."""
    tokens = _TOKEN.findall(d)
    subpaths, i, command = [], 0, None
    counts = {"M": 2, "L": 2, "A": 7, "Z": 0}
    while i < len(tokens):
        token = tokens[i]
        if token.isalpha():
            command = token
            i += 1
            if command not in counts:
                raise ValueError(f"path command {command!r} in {d!r}")
            if command == "Z":
                start = subpaths[-1][0][1]
                subpaths[-1].append(("L", start))
                continue
        elif command is None:
            raise ValueError(f"path data that does not start with a command: {d!r}")
        numbers = tuple(float(t) for t in tokens[i:i + counts[command]])
        i += counts[command]
        if command == "M":
            subpaths.append([("M", numbers)])
        else:
            subpaths[-1].append((command, numbers))
    return subpaths


def paths_equal(a, b, relative=1e-12):
    """Whether two path data draw the same pieces: the same commands, the same
    ends; arc radii alike to `relative` (they are computed from the ends)."""
    pa, pb = read_path(a), read_path(b)
    if len(pa) != len(pb):
        return False
    for sa, sb in zip(pa, pb):
        if len(sa) != len(sb):
            return False
        for (ca, na), (cb, nb) in zip(sa, sb):
            if ca != cb or len(na) != len(nb):
                return False
            for k, (x, y) in enumerate(zip(na, nb)):
                if ca == "A" and k < 2:
                    if abs(x - y) > relative * max(1.0, abs(x)):
                        return False
                elif x != y:
                    return False
    return True

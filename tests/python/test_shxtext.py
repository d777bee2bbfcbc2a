"""The Python module: the same strokes as the C library, and its errors."""
import errno
import os
import subprocess

import pytest
import shxtext

SOURCE = os.environ.get("SHXTEXT_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
SANS = os.path.join(SOURCE, "fonts", "shxsans.shx")
ROUND = os.path.join(SOURCE, "fonts", "shxround.shx")
REAL = os.environ.get("SHXTEXT_TEST_FONTS", os.path.join(SOURCE, "..", "shared", "fonts"))


def real_font(name):
    path = os.path.join(REAL, name)
    if not os.path.isfile(path):
        pytest.skip("real test font absent: " + path)
    return path


def c_strokes(font, text, height=1.0, width_factor=1.0, oblique=0.0, rotation=0.0, halign=0, valign=0,
              line_spacing=1.0, tolerance=0.0):
    """The strokes the C library draws, read back exactly."""
    arguments = [os.environ["SHXTEXT_STROKES_DUMP"], font, text] + [
        repr(v) for v in (height, width_factor, oblique, rotation)] + [
        str(halign), str(valign), repr(line_spacing), repr(tolerance)]
    out = subprocess.run(arguments, check=True, capture_output=True, text=True).stdout
    strokes = []
    for line in out.splitlines():
        numbers = [float(n) for n in line.split()]
        strokes.append(list(zip(numbers[0::2], numbers[1::2])))
    return strokes


HALIGN = {"left": 0, "center": 1, "right": 2}
VALIGN = {"baseline": 0, "bottom": 1, "middle": 2, "top": 3}

CASES = [
    (SANS, "Hallo Welt", {}),
    (SANS, "Grüß Gott\nzweite Zeile", {"height": 2.5, "halign": "center", "valign": "middle", "line_spacing": 1.5}),
    (ROUND, "Oslo Quod", {"height": 10, "rotation": 30, "tolerance": 0.001}),
    (ROUND, "Oslo Quod", {"height": 10, "width_factor": 0.6, "oblique": 12, "halign": "right", "valign": "top"}),
]


@pytest.mark.parametrize("font, text, style", CASES)
def test_strokes_are_the_c_librarys(font, text, style):
    python = shxtext.Font(font).strokes(text, **style)
    c_style = dict(style)
    c_style["halign"] = HALIGN[style.get("halign", "left")]
    c_style["valign"] = VALIGN[style.get("valign", "baseline")]
    c_style["tolerance"] = style.get("tolerance") or 0.0
    assert python, "nothing drawn"
    assert python == c_strokes(font, text, **c_style)


def test_pair_strokes_are_the_c_librarys():
    pair = real_font("kst32b-ascii.shx") + "," + real_font("kst32b-sjis.shx")
    python = shxtext.Font(pair).strokes("日本語 AB", height=5)
    assert python == c_strokes(pair, "日本語 AB", height=5.0)
    assert len(python) > 20


def test_font_from_bytes_draws_as_by_name():
    with open(SANS, "rb") as f:
        data = f.read()
    assert shxtext.Font.from_bytes(data).strokes("Abc") == shxtext.Font(SANS).strokes("Abc")


def test_pair_from_bytes():
    primary, bigfont = real_font("kst32b-ascii.shx"), real_font("kst32b-sjis.shx")
    with open(primary, "rb") as p, open(bigfont, "rb") as b:
        font = shxtext.Font.from_bytes(p.read(), bigfont=b.read())
    assert font.info["bigfont"]["kind"] == "bigfont"
    assert font.strokes("日本") == shxtext.Font(primary + "," + bigfont).strokes("日本")


def test_info_and_codes():
    font = shxtext.Font(SANS)
    info = font.info
    assert info["kind"] == "shapes"
    assert info["height"] == 21.0
    assert info["below"] == 7
    assert info["codepage"] == "CP850"
    assert info["description"].startswith("shxsans")
    assert info["bigfont"] is None
    codes = font.codes()
    assert len(codes) == info["characters"]
    assert codes == sorted(set(codes)) and ord("A") in codes
    with pytest.raises(shxtext.FontError):
        font.codes(bigfont=True)


def test_measure_arcs_and_missing():
    font = shxtext.Font(ROUND)
    measured = font.measure("Oslo\nQuod", height=2.5)
    x0, y0, x1, y1 = measured["extent"]
    assert x0 < x1 and y0 < y1
    assert measured["lines"] == 2 and measured["missing"] == 0 and measured["advance"] > 0
    assert font.measure("   ")["extent"] is None
    arcs = font.arcs("O", height=10)
    assert any(bulge != 0 for stroke in arcs for (_, _, bulge) in stroke)
    assert all(bulge == 0 for stroke in font.arcs("O", height=10, width_factor=0.5) for (_, _, bulge) in stroke)
    times = shxtext.Font(real_font("hershey-list-timesr.shx"))
    assert times.missing("café über été") == "éü"


def test_missing_file_is_an_os_error():
    with pytest.raises(OSError) as raised:
        shxtext.Font("/no/such/font")
    assert isinstance(raised.value, shxtext.FontFileError)
    assert isinstance(raised.value, shxtext.FontError)
    assert raised.value.errno == errno.ENOENT
    assert "/no/such/font" in str(raised.value) and "FSIZE" in str(raised.value)


def test_bad_fonts_are_value_errors():
    with open(SANS, "rb") as f:
        data = f.read()
    for bad in (b"", b"not a font at all", data[:40]):
        with pytest.raises(ValueError) as raised:
            shxtext.Font.from_bytes(bad)
        assert isinstance(raised.value, shxtext.FontFormatError)
        assert not isinstance(raised.value, OSError)
        assert "FORMAT" in str(raised.value)
    with pytest.raises(shxtext.FontFormatError, match="not a bigfont"):
        shxtext.Font.from_bytes(data, bigfont=data)
    with pytest.raises(shxtext.FontFormatError, match="not a bigfont"):
        shxtext.Font(SANS + "," + SANS)


@pytest.mark.parametrize("style, field", [
    ({"height": 0}, "height"),
    ({"height": float("nan")}, "height"),
    ({"width_factor": -1}, "width_factor"),
    ({"oblique": 89}, "oblique"),
    ({"rotation": float("inf")}, "rotation"),
    ({"line_spacing": 0}, "line_spacing"),
    ({"halign": "middle"}, "halign"),
    ({"valign": "centre"}, "valign"),
    ({"tolerance": -1}, "tolerance"),
    ({"codepage": "NO-SUCH-PAGE-42"}, "NO-SUCH-PAGE-42"),
])
def test_bad_styles_are_value_errors(style, field):
    font = shxtext.Font(SANS)
    with pytest.raises(shxtext.StyleError, match=field) as raised:
        font.strokes("A", **style)
    assert isinstance(raised.value, ValueError) and isinstance(raised.value, shxtext.FontError)


def test_lone_surrogate_is_refused_as_bad_utf8():
    with pytest.raises(shxtext.StyleError, match="UTF-8"):
        shxtext.Font(SANS).strokes("a\udc80b")


def test_module_metadata():
    assert shxtext.__license__ == "MIT"
    assert shxtext.__version__.count(".") == 2

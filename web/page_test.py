"""The page against the program: opens the built page in headless Chromium for a table of
addresses and checks that each draws the very pixels of the program's Render.png for the same
options (their SHA-256 over R, G, B bytes, row 0 first), shows the program's command line and its
refusals, follows its controls, and downloads the program's files, pixel for pixel and byte for
byte.

    python3 web/page_test.py build/zelvo build-web/index.html
"""

import glob
import hashlib
import os
import struct
import subprocess
import sys
import tempfile
import time
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from headless import Browser  # noqa: E402

# What the page draws from its address, and the command line it shows for it, which the program
# runs. Small maps unless the size is the point; each row differs in an option that changes the
# map.
MAPS = [
    ("seed=37&sectionsize=64", "/seed=37 /sectionsize=64"),
    ("seed=2024&width=6&height=3&sectionsize=64&wrap=1&nosea=1",
     "/seed=2024 /width=6 /height=3 /sectionsize=64 /wrap /nosea"),
    ("seed=-5&sectionsize=32&hwrap=1&vsea=1&roughness=0.7",
     "/seed=-5 /sectionsize=32 /hwrap /vsea /roughness=0.7"),
    ("seed=2147483647&width=3&height=5&sectionsize=16&vwrap=1&hsea=1&waterlevel=0.3",
     "/seed=2147483647 /width=3 /height=5 /sectionsize=16 /vwrap /hsea /waterlevel=0.3"),
    # Reals as the program reads them (the page's C library reads the digits, not the program's).
    ("seed=1&sectionsize=64&roughness=6e-1&waterlevel=-.25",
     "/seed=1 /sectionsize=64 /roughness=6e-1 /waterlevel=-.25"),
    ("seed=0&sectionsize=32&roughness=1.5&waterlevel=-0.8",
     "/seed=0 /sectionsize=32 /roughness=1.5 /waterlevel=-0.8"),
    ("seed=2&sectionsize=16&roughness=0.550000011920928955078126&waterlevel=1e-60",
     "/seed=2 /sectionsize=16 /roughness=0.550000011920928955078126 /waterlevel=1e-60"),
    # Any letter case, the last of an option counts, a switch given as 0 is left out, a switch
    # named alone is given.
    ("SEED=3&seed=4&sectionsize=8&width=2&height=2&Wrap=1&nowrap=1&nosea=0",
     "/SEED=3 /seed=4 /sectionsize=8 /width=2 /height=2 /Wrap /nowrap"),
    ("seed=6&sectionsize=16&nosea&hwrap", "/seed=6 /sectionsize=16 /nosea /hwrap"),
    # The largest map the page draws: the program's default size.
    ("seed=99", "/seed=99"),
    # Rivers and lakes: the water routed after the terrain, drawn on the colour map.
    # An option that may stand alone is alone when named without a value, and otherwise takes
    # the value as written: "rivers=1" is a river from every point that drains one.
    ("seed=37&sectionsize=64&rivers=", "/seed=37 /sectionsize=64 /rivers"),
    ("seed=37&sectionsize=64&rivers=1", "/seed=37 /sectionsize=64 /rivers=1"),
    ("seed=5&width=3&height=2&sectionsize=128&wrap=1&nosea=1&rivers=150",
     "/seed=5 /width=3 /height=2 /sectionsize=128 /wrap /nosea /rivers=150"),
    # Colour ramps and the light.
    ("seed=37&sectionsize=64&shade=1", "/seed=37 /sectionsize=64 /shade"),
    ("seed=8&width=3&height=2&sectionsize=64&ramp=atlas&shade=1&azimuth=200&zfactor=12",
     "/seed=8 /width=3 /height=2 /sectionsize=64 /ramp=atlas /shade /azimuth=200 /zfactor=12"),
    ("seed=9&sectionsize=32&ramp=Desert&shade=1&multidirectional=1&rivers",
     "/seed=9 /sectionsize=32 /ramp=Desert /shade /multidirectional /rivers"),
    ("seed=10&sectionsize=64&ramp=paper&wrap=1", "/seed=10 /sectionsize=64 /ramp=paper /wrap"),
    # Erosion and the island's margin.
    ("seed=37&sectionsize=64&erode=", "/seed=37 /sectionsize=64 /erode"),
    ("seed=12&sectionsize=32&erode=1", "/seed=12 /sectionsize=32 /erode=1"),
    ("seed=11&width=3&height=2&sectionsize=64&island=1&erode=1.5&hwrap=1&rivers=&shade=1",
     "/seed=11 /width=3 /height=2 /sectionsize=64 /island /erode=1.5 /hwrap /rivers /shade"),
    # Uplift, before erosion and the rivers.
    ("seed=37&sectionsize=64&uplift=1&rivers=", "/seed=37 /sectionsize=64 /uplift /rivers"),
    ("seed=6&width=3&height=2&sectionsize=32&wrap=1&uplift=1&erode=",
     "/seed=6 /width=3 /height=2 /sectionsize=32 /wrap /uplift /erode"),
    # The colour map coloured by biome, from the climate of the latitudes and the wind.
    ("seed=37&sectionsize=64&biomes=1&shade=1&rivers=",
     "/seed=37 /sectionsize=64 /biomes /shade /rivers"),
    ("seed=5&width=3&height=2&sectionsize=64&wrap=1&nosea=1&biomes=1&wind=90&latitude=10:-10&splat=1",
     "/seed=5 /width=3 /height=2 /sectionsize=64 /wrap /nosea /biomes /wind=90 /latitude=10:-10 /splat"),
]

# The controls: a script run on the drawn page of `seed=37&sectionsize=64`, and the command line
# (and so the address and the map) it must lead to.
CONTROLS = [
    ("document.getElementById('next').click()", "/seed=38 /sectionsize=64"),
    ("""(() => { const set = (id, v) => { const e = document.getElementById(id); e.value = v;
        e.dispatchEvent(new Event('input', {bubbles: true})); };
        set('wrap', 'hwrap'); set('sea', 'nosea'); set('width', '2'); set('roughness', '0.8'); })()""",
     "/seed=37 /roughness=0.8 /width=2 /sectionsize=64 /nosea /hwrap"),
    ("""(() => { document.getElementById('rivers').click();
        const area = document.getElementById('riverarea'); area.value = '120';
        area.dispatchEvent(new Event('input', {bubbles: true})); })()""",
     "/seed=37 /sectionsize=64 /rivers=120"),
    ("""(() => { document.getElementById('rivers').click();
        const area = document.getElementById('riverarea'); area.value = '1';
        area.dispatchEvent(new Event('input', {bubbles: true})); })()""",
     "/seed=37 /sectionsize=64 /rivers=1"),
    ("""(() => { const ramp = document.getElementById('ramp'); ramp.value = 'atlas';
        ramp.dispatchEvent(new Event('input', {bubbles: true}));
        document.getElementById('shade').click(); document.getElementById('multidirectional').click(); })()""",
     "/seed=37 /sectionsize=64 /ramp=atlas /shade /multidirectional"),
    ("""(() => { document.getElementById('erode').click(); document.getElementById('island').click(); })()""",
     "/seed=37 /sectionsize=64 /erode /island"),
    ("document.getElementById('uplift').click()", "/seed=37 /sectionsize=64 /uplift"),
    ("""(() => { document.getElementById('biomes').click();
        const wind = document.getElementById('wind'); wind.value = '45';
        wind.dispatchEvent(new Event('input', {bubbles: true}));
        const latitude = document.getElementById('latitude'); latitude.value = '20:0';
        latitude.dispatchEvent(new Event('input', {bubbles: true})); })()""",
     "/seed=37 /sectionsize=64 /biomes /latitude=20:0 /wind=45"),
]

# Addresses whose options the program refuses: the page shows the program's line for it (and,
# after it, the reason) and draws nothing.
REFUSED = [
    ("seed=1&width=0", "/seed=1 /width=0"),
    ("seed=1&sectionsize=48", "/seed=1 /sectionsize=48"),
    ("seed=1&spice=1", "/seed=1 /spice=1"),
    ("seed=1&roughness=0.5&wrap=2", "/seed=1 /roughness=0.5 /wrap=2"),
    ("seed=1&biomes=1&latitude=95:0", "/seed=1 /biomes /latitude=95:0"),
    ("seed=1&wind=-5", "/seed=1 /wind=-5"),
]

# A map larger than the page draws.
TOO_LARGE = "seed=1&width=2&sectionsize=1024"


def png_pixels(path):
    """(width, height, channels, bytes) of an 8-bit, non-interlaced grey, RGB, RGBA or palette PNG
    (a palette's indices as the RGB of their colours)."""
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    position, compressed = 8, b""
    while position < len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        body = data[position + 8:position + 8 + length]
        position += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour_type, _, _, interlace = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            compressed += body
        elif kind == b"PLTE":
            palette = body
    channels = {0: 1, 2: 3, 3: 1, 6: 4}[colour_type]
    assert depth == 8 and interlace == 0, path
    raw, stride = zlib.decompress(compressed), width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, row = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for x in range(stride):
            a = row[x - channels] if x >= channels else 0
            b = previous[x]
            c = previous[x - channels] if x >= channels else 0
            if kind == 1:
                row[x] = (row[x] + a) & 255
            elif kind == 2:
                row[x] = (row[x] + b) & 255
            elif kind == 3:
                row[x] = (row[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                row[x] = (row[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(row))
        previous = row
    if colour_type == 3:
        rows = [b"".join(palette[3 * i:3 * i + 3] for i in row) for row in rows]
        channels = 3
    return width, height, channels, b"".join(rows)


def channels_of(pixels, channels, keep):
    """The first `keep` channels of every pixel."""
    if channels == keep:
        return pixels
    return b"".join(pixels[i:i + keep] for i in range(0, len(pixels), channels))


def rgb_sha256(path):
    _, _, channels, pixels = png_pixels(path)
    return hashlib.sha256(channels_of(pixels, channels, 3)).hexdigest()


def run_program(zelvo, arguments, folder):
    return subprocess.run([zelvo, *arguments.split()], cwd=folder, capture_output=True, text=True)


def only(pattern, folder):
    found = glob.glob(os.path.join(folder, pattern))
    assert len(found) == 1, f"{pattern} in {folder}: {found}"
    return found[0]


def text_of(tab, element):
    return tab.eval(f"(document.getElementById('{element}') || {{}}).textContent || ''")


def drawn(tab, command_line):
    """Waits for the page to show `command_line` with a drawn map; returns the map's hash."""
    shown = tab.wait_for(
        f"document.getElementById('command-line')?.textContent === {command_line!r} && "
        "document.getElementById('pixels-sha256').textContent")
    return shown or ""


def main():
    zelvo, page = (os.path.abspath(p) for p in sys.argv[1:3])
    failures, rows = [], []

    def check(name, page_hash, program_hash):
        same = page_hash == program_hash and page_hash != ""
        rows.append((name, page_hash[:16] or "(none)", program_hash[:16], "same" if same else "DIFFERENT"))
        if not same:
            failures.append(f"{name}: page {page_hash or '(no map)'}, program {program_hash}")

    with Browser() as browser, tempfile.TemporaryDirectory() as scratch:
        def program_hash(arguments):
            folder = tempfile.mkdtemp(dir=scratch)
            finished = run_program(zelvo, arguments, folder)
            assert finished.returncode == 0, (arguments, finished.stdout, finished.stderr)
            return rgb_sha256(only("* Render.png", folder))

        for query, arguments in MAPS:
            tab = browser.open(f"file://{page}?{query}")
            check(f"?{query}", drawn(tab, f"zelvo {arguments}"), program_hash(arguments))
            tab.close()

        for script, arguments in CONTROLS:
            tab = browser.open(f"file://{page}?seed=37&sectionsize=64")
            drawn(tab, "zelvo /seed=37 /sectionsize=64")
            tab.eval(script)
            page_hash = drawn(tab, f"zelvo {arguments}")
            check(f"controls: {arguments}", page_hash, program_hash(arguments))
            # The address holds the same options: opened anew, it draws the same map.
            address = tab.eval("location.href")
            tab.close()
            tab = browser.open(address)
            check(f"  its address {address.split('?')[1]}", drawn(tab, f"zelvo {arguments}"),
                  page_hash)
            tab.close()

        for query, arguments in REFUSED:
            tab = browser.open(f"file://{page}?{query}")
            status = tab.wait_for(
                f"document.getElementById('command-line').textContent === 'zelvo {arguments}' && "
                "document.getElementById('status').className === 'error' && "
                "document.getElementById('status').textContent") or "(no refusal)"
            folder = tempfile.mkdtemp(dir=scratch)
            finished = run_program(zelvo, arguments, folder)
            expected = finished.stdout.splitlines()[0] if finished.stdout else "(nothing)"
            shown = status.split(" (")[0]
            good = finished.returncode == 2 and shown == expected and not text_of(tab, "pixels-sha256")
            rows.append((f"?{query}", shown, expected, "same" if good else "DIFFERENT"))
            if not good:
                failures.append(f"?{query}: page says {status!r}, program {expected!r}")
            tab.close()

        tab = browser.open(f"file://{page}?{TOO_LARGE}")
        status = tab.wait_for("document.getElementById('status').className === 'error' && "
                              "document.getElementById('status').textContent") or ""
        good = "the page draws at most 1025 x 1025" in status and not text_of(tab, "pixels-sha256")
        rows.append((f"?{TOO_LARGE}", status, "", "refused" if good else "NOT REFUSED"))
        if not good:
            failures.append(f"?{TOO_LARGE}: page says {status!r}")
        tab.close()

        # A world of tiles is the program's to make, tile by tile: the page says so and draws
        # nothing.
        tab = browser.open(f"file://{page}?seed=3&tilesize=256")
        status = tab.wait_for("document.getElementById('status').className === 'error' && "
                              "document.getElementById('status').textContent") or ""
        good = "a world of tiles" in status and not text_of(tab, "pixels-sha256")
        rows.append(("?seed=3&tilesize=256", status, "", "refused" if good else "NOT REFUSED"))
        if not good:
            failures.append(f"?seed=3&tilesize=256: page says {status!r}")
        tab.close()

        # The downloads of a shaded map with rivers: the colour map, the heightmap, the hillshade
        # and the water as the program's PNG files hold them (the browser encodes them, perhaps with an alpha
        # channel), the RAW file byte for byte.
        downloads = tempfile.mkdtemp(dir=scratch)
        browser.send("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads})
        arguments = "/seed=37 /sectionsize=64 /waterlevel=0.2 /raw /rivers /hillshade /shade"
        folder = tempfile.mkdtemp(dir=scratch)
        assert run_program(zelvo, arguments, folder).returncode == 0
        tab = browser.open(
            f"file://{page}?seed=37&sectionsize=64&waterlevel=0.2&raw=1&rivers=&hillshade=1&shade=1")
        drawn(tab, f"zelvo {arguments}")
        for button in ("get-colour", "get-heightmap", "get-hillshade", "get-rivers", "get-raw"):
            tab.send("Runtime.evaluate", {"expression": f"document.getElementById('{button}').click()",
                                          "userGesture": True})
        for suffix, channels in ((" Render.png", 3), (" Heightmap.png", 1), (" Hillshade.png", 1),
                                 (" Rivers.png", 1), (" Heightmap.raw", 0)):
            name = "Seed=37 Roughness=0.55 Waterlevel=0.20 Rivers" + suffix
            path = os.path.join(downloads, name)
            deadline = time.monotonic() + 30
            while not os.path.exists(path) and time.monotonic() < deadline:
                time.sleep(0.1)
            expected_path = os.path.join(folder, name)
            if not os.path.exists(path):
                got, expected = "", "the file"
            elif channels == 0:
                got = hashlib.sha256(open(path, "rb").read()).hexdigest()
                expected = hashlib.sha256(open(expected_path, "rb").read()).hexdigest()
            else:
                _, _, have, pixels = png_pixels(path)
                got = hashlib.sha256(channels_of(pixels, have, channels)).hexdigest()
                _, _, have, pixels = png_pixels(expected_path)
                expected = hashlib.sha256(channels_of(pixels, have, channels)).hexdigest()
            check(f"download {name}", got, expected)
        tab.close()

        # The climate's downloads: the moisture and temperature levels and the biome map in its
        # palette's colours; the page shows each as a view, the splat map's too.
        arguments = "/seed=37 /sectionsize=64 /climate /biomes /splat"
        folder = tempfile.mkdtemp(dir=scratch)
        assert run_program(zelvo, arguments, folder).returncode == 0
        tab = browser.open(f"file://{page}?seed=37&sectionsize=64&climate=1&biomes=1&splat=1")
        drawn(tab, f"zelvo {arguments}")
        views = tab.eval("[...document.getElementById('view-as').options].map(o => o.value).join('|')")
        good = views == "| Splat.png| Moisture.png| Temperature.png| Biomes.png"
        rows.append(("views of /climate /biomes /splat", views, "", "same" if good else "DIFFERENT"))
        if not good:
            failures.append(f"views: {views!r}")
        for button in ("get-climate", "get-temperature", "get-biomes"):
            tab.send("Runtime.evaluate", {"expression": f"document.getElementById('{button}').click()",
                                          "userGesture": True})
        for suffix, channels in ((" Moisture.png", 1), (" Temperature.png", 1), (" Biomes.png", 3)):
            name = "Seed=37 Roughness=0.55" + suffix
            path = os.path.join(downloads, name)
            deadline = time.monotonic() + 30
            while not os.path.exists(path) and time.monotonic() < deadline:
                time.sleep(0.1)
            got, expected = "", "the file"
            if os.path.exists(path):
                _, _, have, pixels = png_pixels(path)
                got = hashlib.sha256(channels_of(pixels, have, channels)).hexdigest()
                _, _, have, pixels = png_pixels(os.path.join(folder, name))
                expected = hashlib.sha256(channels_of(pixels, have, channels)).hexdigest()
            check(f"download {name}", got, expected)
        tab.close()

    width = max(len(r[0]) for r in rows)
    print(f"{'page address':<{width}}  {'page':<16}  {'program':<16}")
    for name, page_value, program_value, verdict in rows:
        if len(page_value) > 16 or len(program_value) > 16:
            print(f"{name:<{width}}  {verdict}\n    page:    {page_value}\n    program: {program_value}")
        else:
            print(f"{name:<{width}}  {page_value:<16}  {program_value:<16}  {verdict}")
    for failure in failures:
        print(f"FAILED: {failure}")
    print(f"{len(rows) - len(failures)} of {len(rows)} cases as the program")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

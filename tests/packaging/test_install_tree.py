"""`cmake --install` of the Linux build into a temporary prefix: the program, its menu entry, the
icons, the AppStream metadata, the manual page and the package documents land where the desktop
and Debian look for them, refer to one another correctly and pass the validators."""

from __future__ import annotations

import configparser
import gzip
import os
import re
import shutil
import stat
import struct
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ET
from pathlib import Path

BUILD = Path(os.environ.get("ORBE_BUILD_DIR", str(Path(__file__).resolve().parents[2] / "build")))
CMAKE = os.environ.get("ORBE_CMAKE", "cmake")
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
PLACEHOLDER = re.compile(r"@[A-Z_]+@")


def run(args, **kwargs):
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=60, **kwargs)


def png_size(path: Path):
    data = path.read_bytes()[:24]
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", data[16:24])


class InstallTreeTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = Path(tempfile.mkdtemp(prefix="orbe-install-"))
        cls.prefix = cls.tmp / "usr"
        result = run([CMAKE, "--install", str(BUILD), "--prefix", str(cls.prefix)])
        if result.returncode != 0:
            raise AssertionError(f"cmake --install failed: {result.stderr}")
        cls.files = sorted(p.relative_to(cls.prefix).as_posix() for p in cls.prefix.rglob("*") if p.is_file())
        cls.desktop = configparser.ConfigParser(interpolation=None, strict=True)
        cls.desktop.optionxform = str
        cls.desktop.read(cls.prefix / "share/applications/orbe.desktop", encoding="utf-8")
        metainfo = sorted((cls.prefix / "share/metainfo").glob("*.metainfo.xml"))
        cls.metainfo_path = metainfo[0] if metainfo else None

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def test_every_file_sits_in_its_standard_place(self):
        expected = {
            "bin/orbe",
            "share/applications/orbe.desktop",
            "share/man/man1/orbe.1.gz",
            "share/doc/orbe/copyright",
            "share/doc/orbe/changelog.gz",
            "share/lintian/overrides/orbe",
        } | {f"share/icons/hicolor/{n}x{n}/apps/orbe.png" for n in ICON_SIZES}
        self.assertIsNotNone(self.metainfo_path, "no AppStream metadata in share/metainfo")
        expected.add(self.metainfo_path.relative_to(self.prefix).as_posix())
        # Nothing else: no libraries, headers, test programs or tools leak into the install.
        self.assertEqual(set(self.files), expected)
        for name in self.files:
            mode = (self.prefix / name).stat().st_mode
            with self.subTest(file=name):
                self.assertTrue(mode & stat.S_IROTH, "not readable by every user")
                self.assertFalse(mode & (stat.S_IWGRP | stat.S_IWOTH), "writable by others")
        self.assertTrue(os.access(self.prefix / "bin/orbe", os.X_OK))

    def test_menu_entry_passes_the_validator_and_names_the_installed_program_and_icon(self):
        path = self.prefix / "share/applications/orbe.desktop"
        result = run(["desktop-file-validate", str(path)])
        self.assertEqual((result.returncode, result.stdout + result.stderr), (0, ""))
        entry = self.desktop["Desktop Entry"]
        self.assertEqual(entry["Type"], "Application")
        self.assertEqual(entry["Categories"], "AudioVideo;Video;Player;TV;")
        # The program reads no arguments: the menu starts it bare, found on the PATH.
        self.assertEqual(entry["Exec"], "orbe")
        self.assertTrue((self.prefix / "bin" / entry["Exec"]).is_file())
        # The window's WM_CLASS, so that docks and task bars put the window under this entry.
        self.assertEqual(entry["StartupWMClass"], "Orbe")
        self.assertEqual(entry["Icon"], "orbe")

    def test_icons_are_pngs_of_the_size_their_folder_names(self):
        for n in ICON_SIZES:
            with self.subTest(size=n):
                path = self.prefix / f"share/icons/hicolor/{n}x{n}/apps/{self.desktop['Desktop Entry']['Icon']}.png"
                self.assertEqual(png_size(path), (n, n))
                # No creation or modification times: two builds give the same bytes.
                self.assertNotIn(b"date:", path.read_bytes())

    def test_appstream_metadata_passes_the_validator_and_launches_the_menu_entry(self):
        result = run(["appstreamcli", "validate", "--no-net", str(self.metainfo_path)])
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        root = ET.parse(self.metainfo_path).getroot()
        component_id = root.findtext("id")
        self.assertEqual(self.metainfo_path.name, f"{component_id}.metainfo.xml")
        self.assertEqual(root.findtext("launchable[@type='desktop-id']"), "orbe.desktop")
        self.assertEqual(root.findtext("provides/binary"), self.desktop["Desktop Entry"]["Exec"])
        self.assertIsNone(PLACEHOLDER.search(self.metainfo_path.read_text(encoding="utf-8")))

    def test_manual_page_renders_without_warnings(self):
        page = gzip.decompress((self.prefix / "share/man/man1/orbe.1.gz").read_bytes()).decode("utf-8")
        self.assertIsNone(PLACEHOLDER.search(page), "a placeholder was left unfilled")
        env = dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80", MANROFFSEQ="")
        result = run(["man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z",
                      str(self.prefix / "share/man/man1/orbe.1.gz")], env=env)
        self.assertEqual((result.returncode, result.stderr), (0, ""))
        rendered = run(["man", "-l", str(self.prefix / "share/man/man1/orbe.1.gz")], env=env).stdout
        self.assertIn("NOME", rendered)
        self.assertIn("orbe - player de listas IPTV", rendered)

    def test_changelog_is_a_debian_changelog_compressed_without_name_or_time(self):
        path = self.prefix / "share/doc/orbe/changelog.gz"
        header = path.read_bytes()[:10]
        self.assertEqual(header[3] & 0x08, 0, "gzip header carries a file name")
        self.assertEqual(header[4:8], b"\0\0\0\0", "gzip header carries a time")
        plain = self.tmp / "changelog"
        plain.write_bytes(gzip.decompress(path.read_bytes()))
        result = run(["dpkg-parsechangelog", "-l", str(plain), "-S", "Source"])
        self.assertEqual((result.returncode, result.stdout.strip()), (0, "orbe"), result.stderr)


if __name__ == "__main__":
    unittest.main()

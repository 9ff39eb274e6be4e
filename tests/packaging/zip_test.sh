#!/bin/sh
# cpack in the win32 build makes the release archive: Project1.exe and a
# Chinese 说明.txt that Notepad shows right (UTF-8 with BOM, CR LF), its
# name marked UTF-8 in the archive.
# Usage: zip_test.sh BUILD_DIR ZIP
set -eu

BUILD=$1
ZIP=$2
rm -f "$ZIP"
(cd "$BUILD" && cpack --config CPackConfig.cmake -G ZIP >/dev/null)
[ -f "$ZIP" ] || { echo "cpack made no $ZIP"; ls "$BUILD/package"; exit 1; }

python3 - "$ZIP" "$BUILD/Project1.exe" <<'PY'
import sys, zipfile

archive, program = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(archive) as z:
    names = sorted(i.filename for i in z.infolist())
    assert names == ["Project1.exe", "说明.txt"], names
    readme = z.getinfo("说明.txt")
    assert readme.flag_bits & 0x800, "the Chinese name is not marked UTF-8"
    text = z.read("说明.txt")
    assert text.startswith(b"\xef\xbb\xbf"), "no byte order mark"
    assert b"\r\n" in text and b"\n" not in text.replace(b"\r\n", b""), "not CR LF"
    words = text.decode("utf-8-sig")
    for word in ("isolinux", "server", "linux", "\\syslinux.cfg", "系统盘", "盘符"):
        assert word in words, word
    test_build = archive.endswith("-test-build.zip")
    assert ("测试版本" in words) == test_build, "test build note"
    assert z.read("Project1.exe") == open(program, "rb").read(), "not the built program"
print(archive, "holds", ", ".join(names))
PY

#!/usr/bin/env python3
"""Makes the package's changelog and the AppStream releases from NEWS.

    releases.py NEWS --version V --maintainer "NAME <ADDRESS>"
                [--changelog OUT.gz] [--debian-changelog OUT] [--metainfo IN OUT]

NEWS lists the releases, newest first, each a line "varnix VERSION (YYYY-MM-DD)"
followed by "  * " items (continued with four spaces). The newest must be V, so
the version and its date cannot drift apart. --changelog writes a Debian
changelog compressed as Debian wants it (gzip -9n); --debian-changelog the
source package's debian/changelog (each release its Debian revision 1); --metainfo copies IN with
the line "<!-- NEWS -->" replaced by the <release> elements.
"""
import argparse
import datetime
import email.utils
import gzip
import re
import sys
import textwrap
from xml.sax.saxutils import escape

HEADER = re.compile(r"varnix (\d+(?:\.\d+)*) \((\d{4}-\d{2}-\d{2})\)$")


class NewsError(Exception):
    pass


def read_news(path):
    """The releases as (version, date, [item text]) tuples, newest first."""
    releases = []
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    for number, line in enumerate(lines, 1):
        where = f"{path}:{number}"
        match = HEADER.match(line)
        if match:
            try:
                date = datetime.date.fromisoformat(match.group(2))
            except ValueError as e:
                raise NewsError(f"{where}: {e}")
            if releases and date > releases[-1][1]:
                raise NewsError(f"{where}: {match.group(1)} is dated after the release above it")
            if any(r[0] == match.group(1) for r in releases):
                raise NewsError(f"{where}: {match.group(1)} is listed twice")
            releases.append((match.group(1), date, []))
        elif not releases or not line.strip():
            continue  # the preamble, blank lines
        elif line.startswith("  * "):
            releases[-1][2].append(line[4:].strip())
        elif line.startswith("    ") and releases[-1][2]:
            releases[-1][2][-1] += " " + line.strip()
        else:
            raise NewsError(f"{where}: neither a release, an item nor its continuation")
    for version, _, items in releases:
        if not items:
            raise NewsError(f"{path}: release {version} says nothing")
    if not releases:
        raise NewsError(f"{path}: no release")
    return releases


def changelog(releases, maintainer, revision=""):
    lines = []
    for version, date, items in releases:
        when = datetime.datetime.combine(date, datetime.time(), datetime.timezone.utc)
        lines += [f"varnix ({version}{revision}) unstable; urgency=medium", ""]
        for item in items:
            lines += textwrap.wrap(item, 79, initial_indent="  * ", subsequent_indent="    ",
                                   break_long_words=False, break_on_hyphens=False)
        lines += ["", f" -- {maintainer}  {email.utils.format_datetime(when)}", ""]
    return "\n".join(lines[:-1]) + "\n"


def metainfo_releases(releases, indent="    "):
    out = []
    for version, date, items in releases:
        out.append(f'{indent}<release version="{version}" date="{date.isoformat()}">')
        out.append(f"{indent}  <description>")
        out.append(f"{indent}    <ul>")
        out += [f"{indent}      <li>{escape(item)}</li>" for item in items]
        out.append(f"{indent}    </ul>")
        out.append(f"{indent}  </description>")
        out.append(f"{indent}</release>")
    return "\n".join(out)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("news")
    parser.add_argument("--version", required=True)
    parser.add_argument("--maintainer", required=True)
    parser.add_argument("--changelog")
    parser.add_argument("--debian-changelog")
    parser.add_argument("--metainfo", nargs=2)
    args = parser.parse_args()
    try:
        releases = read_news(args.news)
        if releases[0][0] != args.version:
            raise NewsError(f"{args.news}: the newest release is {releases[0][0]}, "
                            f"the project's version {args.version}")
    except (NewsError, OSError) as e:
        print(f"releases.py: {e}", file=sys.stderr)
        return 1
    if args.changelog:
        data = changelog(releases, args.maintainer).encode("utf-8")
        # No name and no time inside, so a build makes the same bytes each time.
        with open(args.changelog, "wb") as f:
            f.write(gzip.compress(data, compresslevel=9, mtime=0))
    if args.debian_changelog:
        with open(args.debian_changelog, "w", encoding="utf-8") as f:
            f.write(changelog(releases, args.maintainer, "-1"))
    if args.metainfo:
        with open(args.metainfo[0], encoding="utf-8") as f:
            template = f.read()
        if "<!-- NEWS -->" not in template:
            print(f"releases.py: {args.metainfo[0]} has no <!-- NEWS -->", file=sys.stderr)
            return 1
        text = re.sub(r"^[ \t]*<!-- NEWS -->$", lambda _: metainfo_releases(releases), template,
                      flags=re.M)
        with open(args.metainfo[1], "w", encoding="utf-8") as f:
            f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())

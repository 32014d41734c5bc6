#!/usr/bin/env python3
"""Makes a program's manual page and its --help text from one source.

    manpage.py SOURCE.md --version V [--date YYYY-MM-DD] --man OUT.1 --header OUT.h

The source is a small Markdown:

    # NAME(SECTION) -- one line on what it is
    ## SECTION TITLE
    > a synopsis line (further "> " lines continue it)
    ### command -- its summary     (a command of its own, with its own help)
    term                           (a definition: an option, a variable, a file)
    :   what it is, on one or more lines
        continued with four spaces
    ```                            (an example, kept as it is)

Paragraphs are plain lines; `text` is literal text (bold in the manual).
The help text is the synopsis, DESCRIPTION, COMMANDS (one line each),
OPTIONS and SMB SHARES (in the source's order), then the names under ENVIRONMENT; each command's help is its whole
subsection. The manual has everything.
"""
import argparse
import gzip
import re
import sys
import textwrap

WIDTH = 80
HELP_SECTIONS = {"SYNOPSIS", "DESCRIPTION", "COMMANDS", "OPTIONS", "SMB SHARES"}


class Block:
    def __init__(self, kind, lines=None, term=None):
        self.kind = kind  # "para", "synopsis", "def", "code"
        self.lines = lines or []
        self.term = term


class Section:
    def __init__(self, title, level):
        self.title = title  # for a command: its name
        self.level = level
        self.summary = ""
        self.blocks = []
        self.subsections = []


def fail(path, number, message):
    sys.exit(f"{path}:{number}: {message}")


def parse(path):
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    head = re.fullmatch(r"# (\S+)\((\d)\) -- (.+)", lines[0])
    if not head:
        fail(path, 1, 'the first line must be "# name(section) -- summary"')
    page = {"name": head[1], "section": head[2], "summary": head[3], "sections": []}
    current = None
    i = 1
    while i < len(lines):
        line = lines[i]
        if not line.strip():
            i += 1
            continue
        if line.startswith("## "):
            current = Section(line[3:].strip(), 2)
            page["sections"].append(current)
            i += 1
            continue
        if current is None:
            fail(path, i + 1, "text before the first section")
        owner = current.subsections[-1] if current.subsections else current
        if line.startswith("### "):
            m = re.fullmatch(r"### (\S+) -- (.+)", line)
            if not m:
                fail(path, i + 1, 'a command heading is "### name -- summary"')
            sub = Section(m[1], 3)
            sub.summary = m[2]
            current.subsections.append(sub)
            i += 1
        elif line.startswith("```"):
            j = i + 1
            while j < len(lines) and not lines[j].startswith("```"):
                j += 1
            if j == len(lines):
                fail(path, i + 1, "an example without its closing ```")
            owner.blocks.append(Block("code", lines[i + 1 : j]))
            i = j + 1
        elif line.startswith("> "):
            block = Block("synopsis")
            while i < len(lines) and lines[i].startswith("> "):
                block.lines.append(lines[i][2:])
                i += 1
            owner.blocks.append(block)
        elif i + 1 < len(lines) and lines[i + 1].startswith(":   "):
            block = Block("def", term=line.strip())
            i += 1
            while i < len(lines) and (lines[i].startswith(":   ") or lines[i].startswith("    ")):
                block.lines.append(lines[i][4:].strip())
                i += 1
            owner.blocks.append(block)
        else:
            block = Block("para")
            while i < len(lines) and lines[i].strip() and not re.match(r"(#|> |```)", lines[i]):
                if i + 1 < len(lines) and lines[i + 1].startswith(":   "):
                    break
                block.lines.append(lines[i].strip())
                i += 1
            owner.blocks.append(block)
    return page


# The help text ---------------------------------------------------------------

def wrap(text, indent=""):
    return textwrap.wrap(text, WIDTH, initial_indent=indent, subsequent_indent=indent,
                         break_long_words=False, break_on_hyphens=False)


def help_blocks(blocks):
    out = []
    defs = [b for b in blocks if b.kind == "def"]
    column = min(max((len(b.term) for b in defs), default=0), 20) + 4
    previous = None
    for b in blocks:
        if b.kind == "para" and previous == "para":
            out.append("")
        previous = b.kind
        if b.kind == "synopsis":
            out.append("usage: " + b.lines[0])
            out.extend(" " * 7 + line for line in b.lines[1:])
            out.append("")
        elif b.kind == "para":
            out.extend(wrap(" ".join(b.lines)))
        elif b.kind == "def":
            text = textwrap.wrap(" ".join(b.lines), WIDTH - column, break_long_words=False,
                                 break_on_hyphens=False)
            first = "  " + b.term
            if len(first) + 2 > column:
                out.append(first)
            else:
                out.append(first.ljust(column) + text.pop(0))
            out.extend(" " * column + line for line in text)
        elif b.kind == "code":
            out.extend("  " + line for line in b.lines)
    return out


def help_text(page):
    out = []
    for section in page["sections"]:
        if section.title == "SYNOPSIS":
            out.extend(help_blocks(section.blocks))
        elif section.title == "DESCRIPTION":
            out.extend(help_blocks(section.blocks))
        elif section.title == "COMMANDS":
            out += ["", "Commands:"]
            out.extend(f"  {s.title.ljust(10)}{s.summary}" for s in section.subsections)
        elif section.title == "OPTIONS":
            out += ["", "Options:"]
            out.extend(help_blocks(section.blocks))
        elif section.title == "SMB SHARES":
            out += ["", "SMB shares:"]
            out.extend(help_blocks(section.blocks))
        elif section.title == "ENVIRONMENT":
            names = ", ".join(b.term for b in section.blocks if b.kind == "def")
            out += [""] + wrap(f"Environment: {names}.")
    out += [""] + wrap(f"The manual page {page['name']}({page['section']}) says more.")
    return "\n".join(out) + "\n"


def command_help(sub):
    return "\n".join(help_blocks(sub.blocks)) + "\n"


def c_string(text):
    body = text.replace("\\", "\\\\").replace('"', '\\"')
    parts = body.split("\n")
    lines = [f'    "{p}\\n"' for p in parts[:-1]]
    if parts[-1]:
        lines.append(f'    "{parts[-1]}"')
    return "\n".join(lines) if lines else '    ""'


def identifier(name):
    return "k" + "".join(word.capitalize() for word in re.split(r"[^A-Za-z0-9]+", name) if word)


def header(page):
    out = [f"// Made by packaging/man/manpage.py from {page['name']}.{page['section']}.md: edit that.",
           "#pragma once", "", "namespace varnix::help {", ""]
    out += [f"inline constexpr char {identifier(page['name'])}Help[] =", c_string(help_text(page)) + ";", ""]
    for section in page["sections"]:
        for sub in section.subsections:
            base = identifier(sub.title)
            out += [f"inline constexpr char {base}Summary[] =", c_string(sub.summary) + ";"]
            out += [f"inline constexpr char {base}Usage[] =", c_string(command_help(sub)) + ";", ""]
    out += ["}  // namespace varnix::help", ""]
    return "\n".join(out)


# The manual page -------------------------------------------------------------

def roff_escape(text):
    text = text.replace("\\", "\\e")
    # Every hyphen of an option is a minus, so it can be copied and is never a
    # place to break the line.
    return re.sub(r"(?<![\w\\])-[-\w]*", lambda m: m[0].replace("-", "\\-"), text)


def roff_inline(text):
    parts = re.split(r"`([^`]*)`", text)
    out = []
    for n, part in enumerate(parts):
        out.append(f"\\fB{roff_escape(part)}\\fR" if n % 2 else roff_escape(part))
    return "".join(out)


def roff_line(text):
    return "\\&" + text if text[:1] in (".", "'") else text


def roff_term(term):
    # Options and commands bold, the values they take italic.
    words = []
    for word in re.split(r"( |\||, )", term):
        if word in (" ", "|", ", ") or not word:
            words.append(word)
        elif re.match(r"[-a-z]", word) or word.startswith("$") or "/" in word or word.isupper() and "_" in word:
            words.append(f"\\fB{roff_escape(word)}\\fR")
        else:
            words.append(f"\\fI{roff_escape(word)}\\fR")
    return "".join(words)


def roff_synopsis(lines):
    out = [".PP", ".nf"]
    for line in lines:
        m = re.match(r"(\s*)(\S+)(.*)", line)
        if line.startswith(" "):
            out.append(roff_line(roff_escape(line)))
        else:
            out.append(roff_line(f"\\fB{roff_escape(m[2])}\\fR{roff_escape(m[3])}"))
    out.append(".fi")
    return out


def roff_blocks(blocks):
    out = []
    for b in blocks:
        if b.kind == "synopsis":
            out += roff_synopsis(b.lines)
        elif b.kind == "para":
            out += [".PP", roff_line(roff_inline(" ".join(b.lines)))]
        elif b.kind == "def":
            out += [".TP", roff_line(roff_term(b.term)), roff_line(roff_inline(" ".join(b.lines)))]
        elif b.kind == "code":
            out += [".PP", ".RS 4", ".nf"] + [roff_line(roff_escape(l)) for l in b.lines] + [".fi", ".RE"]
    return out


def man_page(page, version, date=""):
    name = page["name"]
    out = [f".\\\" Made by packaging/man/manpage.py from {name}.{page['section']}.md: edit that.",
           f'.TH {name.upper().replace("-", chr(92) + "-")} {page["section"]} "{date}" "varnix {version}" "User Commands"',
           ".nh", ".SH NAME", f"{roff_escape(name)} \\- {roff_inline(page['summary'])}"]
    for section in page["sections"]:
        out.append(f'.SH "{section.title}"')
        out += roff_blocks(section.blocks)
        for sub in section.subsections:
            out.append(f'.SS "{roff_escape(sub.title)}"')
            out += [".PP", roff_line(roff_inline(sub.summary[0].upper() + sub.summary[1:] + "."))]
            out += roff_blocks(sub.blocks)
    return "\n".join(out) + "\n"


def write(path, text):
    data = text.encode("utf-8")
    if path.endswith(".gz"):
        # No name and no time inside, so a build makes the same bytes each time.
        data = gzip.compress(data, compresslevel=9, mtime=0)
    try:
        with open(path, "rb") as f:
            if f.read() == data:
                return
    except OSError:
        pass
    with open(path, "wb") as f:
        f.write(data)


def main():
    args = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    args.add_argument("source")
    args.add_argument("--version", required=True)
    args.add_argument("--date", default="", help="the version's release date")
    args.add_argument("--man")
    args.add_argument("--header")
    args.add_argument("--help-text", action="store_true", help="print the --help text")
    options = args.parse_args()
    page = parse(options.source)
    if options.man:
        write(options.man, man_page(page, options.version, options.date))
    if options.header:
        write(options.header, header(page))
    if options.help_text:
        sys.stdout.write(help_text(page))


if __name__ == "__main__":
    main()

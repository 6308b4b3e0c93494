#!/usr/bin/env python3
"""Writes the user guide, guide.html, from the parts of README.md between the lines
<!-- guide --> and <!-- /guide -->, in their order: what a user of the installed programs reads,
without the build and development notes around it. Pictures under docs/screenshots/ are linked
as screenshots/, the folder installed beside the guide.

usage: make_guide.py README.md VERSION OUT.html
"""

import html
import re
import sys

import markdown

BEGIN = "<!-- guide -->"
END = "<!-- /guide -->"

STYLE = """
body { max-width: 50em; margin: 2em auto; padding: 0 1em; font-family: sans-serif;
       line-height: 1.5; color: #222; background: #fff; }
h1, h2, h3 { line-height: 1.2; }
h2 { border-bottom: 1px solid #ccc; padding-bottom: 0.2em; margin-top: 2em; }
code, pre { font-family: monospace; background: #f4f4f4; }
pre { padding: 0.6em; overflow-x: auto; }
table { border-collapse: collapse; margin: 1em 0; }
th, td { border: 1px solid #ccc; padding: 0.3em 0.5em; vertical-align: top; text-align: left; }
img { max-width: 100%; }
.toc ul { list-style: none; padding-left: 1.2em; }
"""


def guide_parts(readme):
    """The text between each BEGIN and the END after it, part by part; an error for unpaired
    marks."""
    parts, inside = [], None
    for number, line in enumerate(readme.splitlines(), 1):
        mark = line.strip()
        if mark == BEGIN:
            if inside is not None:
                raise ValueError(f"line {number}: {BEGIN} inside another part")
            inside = []
        elif mark == END:
            if inside is None:
                raise ValueError(f"line {number}: {END} without {BEGIN}")
            parts.append("\n".join(inside))
            inside = None
        elif inside is not None:
            inside.append(line)
    if inside is not None:
        raise ValueError(f"{BEGIN} without {END}")
    if not parts:
        raise ValueError(f"no part marked {BEGIN}")
    return parts


def main(argv):
    if len(argv) != 4:
        sys.exit(__doc__.split("\n\n")[-1].strip())
    readme_path, version, out_path = argv[1:]
    with open(readme_path, encoding="utf-8") as f:
        parts = guide_parts(f.read())
    # The first part says what Quillet is; the list of sections follows it.
    text = "\n\n".join([parts[0], "[TOC]"] + parts[1:])
    text = re.sub(r"\]\(docs/screenshots/", "](screenshots/", text)
    body = markdown.markdown(
        text,
        extensions=["extra", "toc", "sane_lists"],
        extension_configs={"toc": {"title": "Contents", "toc_depth": "2-3"}},
        output_format="html",
    )
    title = f"Quillet {html.escape(version)} user guide"
    page = (
        "<!DOCTYPE html>\n"
        '<html lang="en">\n<head>\n<meta charset="utf-8">\n'
        '<meta name="viewport" content="width=device-width, initial-scale=1">\n'
        f"<title>{title}</title>\n<style>{STYLE}</style>\n</head>\n<body>\n"
        f"<h1>{title}</h1>\n{body}\n</body>\n</html>\n"
    )
    with open(out_path, "w", encoding="utf-8") as f:
        f.write(page)


if __name__ == "__main__":
    try:
        main(sys.argv)
    except ValueError as error:
        sys.exit(f"make_guide.py: {sys.argv[1]}: {error}")

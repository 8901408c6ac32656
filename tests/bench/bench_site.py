#!/usr/bin/env python3
"""Writes the generated site that tests/bench/peer_bench.sh crawls.
   bench_site.py ROOT [--faults]
The clean site: 20 sections of 100 pages, 21 style sheets and 300 images; every page links
to its section, its neighbours and the same page of the next section, and shows two images.
With --faults the site has what real sites have as well (the server's part of it, the
redirects, comes from FAULTY_SITE_NGINX in peer_bench.sh):
  - about 2.5% of the distinct URLs answer 404: one page in 50 links to a page that does not
    exist, and three pages show 15 images that do not exist each;
  - one page in 25 links through /old/ (301) and /older/ (302) to a page of the site;
  - robots.txt refuses /private/, which every section and one page in 10 link to;
  - one page in 10 links to a second host, outside the crawl;
  - one page in 10 links to its next page with a query string, and each section's index to
    itself sorted."""
import os, struct, sys, zlib

root = sys.argv[1]
faults = "--faults" in sys.argv[2:]
sections, pages, images = 20, 100, 300


def png(seed):
    width, height = 24, 24
    rows = b"".join(b"\0" + bytes((seed * 7 + x * 13 + y * 3) % 256 for x in range(width * 3))
                    for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


os.makedirs(os.path.join(root, "img"))
for i in range(images):
    with open(os.path.join(root, "img", f"i{i}.png"), "wb") as f:
        f.write(png(i))
write(os.path.join(root, "css", "site.css"),
      "body { font-family: sans-serif; background: url(../img/i0.png); }\n"
      + "".join(f".c{k} {{ margin: {k}px; color: #{k:06x}; }}\n" for k in range(200)))
for s in range(sections):
    write(os.path.join(root, "css", f"s{s}.css"),
          '@import "site.css";\n'
          f"h1 {{ background: url(../img/i{s + 1}.png) no-repeat; }}\n"
          f".note {{ background-image: url('../img/i{s + 100}.png'); }}\n")
text = " ".join(f"Word{k} of the generated text, with <em>some</em> markup." for k in range(40))


def page(title, css, body):
    return (f'<!DOCTYPE html>\n<html><head><meta charset="utf-8"><title>{title}</title>'
            f'<link rel="stylesheet" href="{css}"></head><body><h1>{title}</h1>{body}'
            f'<p class="note">{text}</p></body></html>\n')


def section_faults(s):
    if not faults:
        return ""
    return (f'<p><a href="../private/s{s}.html">Members</a> '
            f'<a href="index.html?sort=name">Sorted</a></p>')


def page_faults(s, p):
    if not faults:
        return ""
    links = []
    if p % 50 == 7:
        links.append(f'<a href="gone{p}.html">Gone</a>')
    if p % 25 == 3:
        links.append(f'<a href="/old/s{(s + 3) % sections}/p{p}.html">Moved</a>')
    if p % 10 == 5:
        links.append(f'<a href="../private/p{s * pages + p}.html">Private</a>')
    if p % 10 == 1:
        links.append(f'<a href="http://second.invalid/s{s}/p{p}.html">Elsewhere</a>')
    if p % 10 == 2:
        links.append(f'<a href="p{(p + 1) % pages}.html?view=print">Print</a>')
    if p == 50 and s < 3:
        links.extend(f'<img src="../img/none{s}-{k}.png" alt="">' for k in range(15))
    return "<p>" + " ".join(links) + "</p>"


write(os.path.join(root, "index.html"),
      page("Generated site", "css/site.css",
           "<ul>" + "".join(f'<li><a href="s{s}/index.html">Section {s}</a></li>' for s in range(sections)) + "</ul>"))
for s in range(sections):
    folder = os.path.join(root, f"s{s}")
    write(os.path.join(folder, "index.html"),
          page(f"Section {s}", f"../css/s{s}.css",
               '<p><a href="../index.html">Home</a></p>' + section_faults(s) + "<ul>"
               + "".join(f'<li><a href="p{p}.html">Page {p}</a></li>' for p in range(pages)) + "</ul>"))
    for p in range(pages):
        n = s * pages + p
        body = (f'<p><a href="index.html">Section</a> <a href="p{(p + 1) % pages}.html">Next</a> '
                f'<a href="p{(p - 1) % pages}.html">Previous</a> '
                f'<a href="../s{(s + 1) % sections}/p{p}.html">Across</a></p>'
                f'<img src="../img/i{n % images}.png" alt="one"><img src="../img/i{(n * 7 + 3) % images}.png" alt="two">'
                + page_faults(s, p))
        write(os.path.join(folder, f"p{p}.html"), page(f"Page {s}.{p}", f"../css/s{s}.css", body))
if faults:
    write(os.path.join(root, "robots.txt"), "User-agent: *\nDisallow: /private/\n")
    for s in range(sections):
        write(os.path.join(root, "private", f"s{s}.html"), page(f"Members {s}", "../css/site.css", ""))

"""The reports of a run: JUnit XML for CI servers and one HTML page for people.

The HTML page holds its pictures as data URIs, so that it opens from disk, as an artifact of a
CI job, or mailed, without the folders it was written from.
"""

import base64
import html
import socket
import time
import xml.etree.ElementTree as ElementTree
from pathlib import Path

STATUS_ORDER = {"error": 0, "failed": 1, "passed": 2}


def summary(results):
    counts = {"passed": 0, "failed": 0, "error": 0}
    for result in results:
        counts[result.status] += 1
    return counts


def write_junit(path, campaign_name, results, wall_seconds):
    """One testsuite, one testcase per scenario in the campaign's order: a failed expectation is
    a <failure>, a run that failed (crash, hang, no model) an <error>."""
    counts = summary(results)
    suite = ElementTree.Element("testsuite", {
        "name": campaign_name, "tests": str(len(results)), "failures": str(counts["failed"]),
        "errors": str(counts["error"]), "skipped": "0", "time": f"{wall_seconds:.3f}",
        "timestamp": time.strftime("%Y-%m-%dT%H:%M:%S"), "hostname": socket.gethostname()})
    for result in results:
        case = ElementTree.SubElement(suite, "testcase", {
            "classname": campaign_name, "name": result.name,
            "time": f"{result.task_seconds:.3f}"})
        if result.status != "passed":
            kind = "error" if result.status == "error" else "failure"
            element = ElementTree.SubElement(case, kind, {
                "message": result.reasons[0].splitlines()[0] if result.reasons else kind,
                "type": kind})
            element.text = "\n".join(result.reasons)
        if result.stderr and result.status != "passed":
            ElementTree.SubElement(case, "system-err").text = result.stderr
    root = ElementTree.Element("testsuites", {
        "name": campaign_name, "tests": str(len(results)), "failures": str(counts["failed"]),
        "errors": str(counts["error"]), "time": f"{wall_seconds:.3f}"})
    root.append(suite)
    ElementTree.indent(root)
    Path(path).parent.mkdir(parents=True, exist_ok=True)
    ElementTree.ElementTree(root).write(path, encoding="utf-8", xml_declaration=True)


def _image(path, title):
    if not path or not Path(path).exists():
        return f'<figure><div class="none">no {html.escape(title)}</div>' \
               f"<figcaption>{html.escape(title)}</figcaption></figure>"
    data = base64.b64encode(Path(path).read_bytes()).decode("ascii")
    return (f'<figure><img src="data:image/png;base64,{data}" alt="{html.escape(title)}">'
            f"<figcaption>{html.escape(title)}</figcaption></figure>")


_STYLE = """
body { font: 14px/1.4 sans-serif; margin: 1.5em; color: #222; }
h1 { font-size: 1.4em; margin-bottom: 0.2em; }
.totals span { display: inline-block; padding: 0.2em 0.7em; margin-right: 0.4em; border-radius: 3px; }
table { border-collapse: collapse; margin: 1em 0; }
th, td { border: 1px solid #ccc; padding: 0.25em 0.6em; text-align: left; vertical-align: top; }
td.number { text-align: right; font-variant-numeric: tabular-nums; }
.passed { background: #dff0d8; } .failed { background: #f8d7da; } .error { background: #f3c7a6; }
pre { white-space: pre-wrap; background: #f6f6f6; padding: 0.5em; max-height: 20em; overflow: auto; }
.pictures { display: flex; gap: 1em; }
.pictures figure { flex: 1 1 0; min-width: 0; margin: 0; }
figure img { width: 100%; border: 1px solid #999; image-rendering: pixelated; }
figcaption { text-align: center; color: #555; }
.none { width: 20em; height: 10em; border: 1px dashed #999; display: flex;
        align-items: center; justify-content: center; }
.legend b { padding: 0 0.4em; }
"""


def write_html(path, campaign_name, results, wall_seconds, workers_text="", descriptions=None):
    """The summary table (failures first), then each failed scenario: its description, its
    reasons, its pictures (expected, actual, difference) and harrowSim's stderr."""
    descriptions = descriptions or {}
    counts = summary(results)
    ordered = sorted(results, key=lambda result: STATUS_ORDER[result.status])
    parts = [
        "<!DOCTYPE html>", '<html lang="en"><head><meta charset="utf-8">',
        f"<title>{html.escape(campaign_name)}: campaign report</title>",
        f"<style>{_STYLE}</style></head><body>",
        f"<h1>{html.escape(campaign_name)}</h1>",
        f"<p>{len(results)} scenarios in {wall_seconds:.1f} s{html.escape(workers_text)}, "
        f"{time.strftime('%Y-%m-%d %H:%M:%S')} on {html.escape(socket.gethostname())}</p>",
        '<p class="totals">' + "".join(
            f'<span class="{status}">{counts[status]} {status}</span>'
            for status in ("passed", "failed", "error")) + "</p>",
        "<table><tr><th>scenario</th><th>status</th><th>checks</th><th>harrowSim s</th>"
        "<th>total s</th><th>first reason</th></tr>"]
    for result in ordered:
        name = html.escape(result.name)
        link = f'<a href="#{name}">{name}</a>' if result.status != "passed" else name
        reason = html.escape(result.reasons[0].splitlines()[0]) if result.reasons else ""
        parts.append(
            f'<tr class="{result.status}"><td>{link}</td><td>{result.status}</td>'
            f'<td class="number">{result.checks}</td>'
            f'<td class="number">{result.sim_seconds:.2f}</td>'
            f'<td class="number">{result.task_seconds:.2f}</td><td>{reason}</td></tr>')
    parts.append("</table>")
    for result in ordered:
        if result.status == "passed":
            continue
        name = html.escape(result.name)
        parts.append(f'<section id="{name}"><h2 class="{result.status}">{name}: '
                     f"{result.status}</h2>")
        if descriptions.get(result.name):
            parts.append(f"<p>{html.escape(descriptions[result.name])}</p>")
        parts.append("<ul>")
        parts += [f"<li><pre>{html.escape(reason)}</pre></li>" for reason in result.reasons]
        parts.append("</ul>")
        if result.expected_picture and any(reason.startswith("picture")
                                           for reason in result.reasons):
            parts.append('<p class="legend">Difference: <b style="color:#e00">red</b> beyond '
                         'the tolerance (in a pale red halo), <b style="background:#fc0">yellow'
                         "</b> within it.</p>")
            parts.append('<div class="pictures">' +
                         _image(result.expected_picture, "expected") +
                         _image(result.actual_picture, "actual") +
                         _image(result.diff_picture, "difference") + "</div>")
        if result.stderr:
            parts.append(f"<h3>harrowSim's stderr</h3><pre>{html.escape(result.stderr)}</pre>")
        parts.append("</section>")
    parts.append("</body></html>")
    Path(path).parent.mkdir(parents=True, exist_ok=True)
    Path(path).write_text("\n".join(parts), encoding="utf-8")

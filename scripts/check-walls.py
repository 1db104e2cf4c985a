#!/usr/bin/env python3
"""Fails when an include or a link crosses a wall that the README draws.

  scripts/check-walls.py [BUILD_DIR] [--graph FILE.dot] [--summary]

The includes are read from the files themselves, resolved against what the
compiler actually opened (ninja's dependency log), so an include is checked
where it is written, not where it is first seen. The links come from CMake's
file API. BUILD_DIR must hold a finished Ninja build (build-asan by default).
"""

import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
from collections import defaultdict

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Areas by path prefix; the longest prefix wins. Test code (tests/, fuzz/,
# bench/) may look inside anything it tests and is not checked.
AREAS = [
    ("src/platform/", "platform"),
    ("src/shared/", "shared"),
    ("src/uiplug-in-old/core/", "plug-in core"),
    ("src/uiplug-in-old/ptprovider/", "plug-in ptprovider"),
    ("src/uiplug-in-old/controls/", "plug-in controls"),
    ("src/uiplug-in-old/dialogs/", "plug-in dialogs"),
    ("src/uiplug-in-old/inspect/", "plug-in inspection"),
    ("src/uiplug-in-old/", "plug-in entry"),
    ("src/filter/filter_nongdi/common/", "filter common"),
    ("src/filter/filter_nongdi/preprocess/", "filter preprocess"),
    ("src/filter/filter_nongdi/finishing/", "filter finishing"),
    ("src/filter/filter_nongdi/rotation/", "filter rotation"),
    ("src/filter/", "filter common"),
    ("tools/", "tools"),
    ("data/", "data"),
    ("tests/", None),
    ("fuzz/", None),
    ("bench/", None),
]

BASE = {"platform"}
SHARED = BASE | {"shared"}
PLUGIN = {"plug-in core", "plug-in ptprovider", "plug-in controls", "plug-in dialogs", "plug-in entry"}
FILTERS = {"filter common", "filter preprocess", "filter finishing", "filter rotation"}

# What each area may include and link, besides itself. The plug-in's
# libraries form one chain (dialogs -> controls -> core, ptprovider -> core)
# under the deliverable's entry; the filters share only their framework.
ALLOWED = {
    "platform": set(),
    "shared": BASE,
    "plug-in core": SHARED,
    "plug-in ptprovider": SHARED | {"plug-in core"},
    "plug-in controls": SHARED | {"plug-in core"},
    "plug-in dialogs": SHARED | {"plug-in core", "plug-in controls"},
    "plug-in entry": SHARED | PLUGIN,
    # A diagnostic program that links the core to show what no export
    # answers; it shares the hosts' command line and core helper.
    "plug-in inspection": SHARED | {"plug-in core", "tools"},
    "filter common": SHARED,
    "filter preprocess": SHARED | {"filter common"},
    "filter finishing": SHARED | {"filter common"},
    "filter rotation": SHARED | {"filter common"},
    # Hosts and build tools load the deliverables at run time and share only
    # the record definitions in src/shared with them.
    "tools": SHARED,
    "data": SHARED,
}

INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]', re.M)


def area_of(rel):
    best = None
    for prefix, area in AREAS:
        if rel.startswith(prefix) and (best is None or len(prefix) > len(best[0])):
            best = (prefix, area)
    return best[1] if best else "outside"


def ours(path):
    rel = os.path.relpath(path, TOP)
    if rel.startswith(".."):
        return None
    return rel


def read_dependency_log(build):
    """Maps each object to the files of ours the compiler opened for it."""
    out = subprocess.run(["ninja", "-C", build, "-t", "deps"], capture_output=True, text=True, check=True).stdout
    objects, current = {}, None
    for line in out.splitlines():
        if not line.startswith(" "):
            current = objects.setdefault(line.split(":")[0], [])
        elif line.strip():
            path = os.path.normpath(os.path.join(build, line.strip()))
            rel = ours(path)
            if rel and not rel.startswith(os.path.relpath(build, TOP) + os.sep):
                current.append(rel)
    return objects


def include_edges(objects):
    """Edges (file, line, included file), each written include once."""
    edges, texts = set(), {}
    for deps in objects.values():
        opened = set(deps)
        by_suffix = defaultdict(list)
        for d in deps:
            parts = d.split("/")
            for i in range(len(parts)):
                by_suffix["/".join(parts[i:])].append(d)
        for f in deps:
            if f not in texts:
                try:
                    with open(os.path.join(TOP, f), encoding="utf-8", errors="replace") as fh:
                        texts[f] = fh.read()
                except OSError:
                    texts[f] = ""
            for m in INCLUDE.finditer(texts[f]):
                name = m.group(1)
                beside = os.path.normpath(os.path.join(os.path.dirname(f), name))
                target = beside if beside in opened else None
                if target is None:
                    found = [d for d in by_suffix.get(name, []) if d != f]
                    target = found[0] if len(found) == 1 else None
                if target:
                    line = texts[f].count("\n", 0, m.start()) + 1
                    edges.add((f, line, target))
    return edges


def codemodel(build):
    """Targets of ours: name -> (area, set of linked target names, type).

    CMake's file API gives each target's folder and kind; its graphviz
    output gives who links whom, static libraries among them."""
    query = os.path.join(build, ".cmake", "api", "v1", "query", "codemodel-v2")
    if not os.path.exists(query):
        os.makedirs(os.path.dirname(query), exist_ok=True)
        open(query, "w").close()
    scratch = tempfile.mkdtemp(prefix="check-walls-")
    try:
        dot = os.path.join(scratch, "links.dot")
        subprocess.run(["cmake", "--graphviz=" + dot, build], cwd=scratch, capture_output=True, check=True)
        with open(dot) as fh:
            graph = fh.read()
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    reply = os.path.join(build, ".cmake", "api", "v1", "reply")
    index = sorted(f for f in os.listdir(reply) if f.startswith("index-"))[-1]
    with open(os.path.join(reply, index)) as fh:
        model_file = json.load(fh)["reply"]["codemodel-v2"]["jsonFile"]
    with open(os.path.join(reply, model_file)) as fh:
        config = json.load(fh)["configurations"][0]
    targets = {}
    for entry in config["targets"]:
        with open(os.path.join(reply, entry["jsonFile"])) as fh:
            t = json.load(fh)
        targets[t["name"]] = (t["paths"]["source"], t["type"])
    links = defaultdict(set)
    for a, b in re.findall(r'^\s*"node\d+" -> "node\d+".*// (\S+) -> (\S+)\s*$', graph, re.M):
        # Only libraries are linked; an arrow to a program is a build order.
        if a != b and a in targets and b in targets and targets[b][1].endswith("_LIBRARY"):
            links[a].add(b)
    return {name: (area_of(src + "/"), links[name], kind) for name, (src, kind) in targets.items()}


def cycles(graph):
    """Strongly connected components with more than one node (Tarjan)."""
    index, low, stack, on, found, counter = {}, {}, [], set(), [], [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on.add(v)
        for w in graph.get(v, ()):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            comp = []
            while True:
                w = stack.pop()
                on.discard(w)
                comp.append(w)
                if w == v:
                    break
            if len(comp) > 1:
                found.append(sorted(comp))

    sys.setrecursionlimit(10000)
    for v in list(graph):
        if v not in index:
            visit(v)
    return found


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build", nargs="?", default=os.path.join(TOP, "build-asan"))
    ap.add_argument("--graph", help="write the area graph of includes and links as Graphviz DOT")
    ap.add_argument("--summary", action="store_true", help="print every arrow between areas")
    args = ap.parse_args()
    build = os.path.abspath(args.build)
    if not os.path.exists(os.path.join(build, "build.ninja")):
        sys.exit(f"check-walls: {build} holds no Ninja build")

    problems = []
    area_includes = defaultdict(int)
    file_graph = defaultdict(set)
    for f, line, target in sorted(include_edges(read_dependency_log(build))):
        a, b = area_of(f), area_of(target)
        if a is None:
            continue
        file_graph[f].add(target)
        if a != b:
            area_includes[(a, b)] += 1
            if b not in ALLOWED.get(a, set()):
                problems.append(f"{f}:{line}: includes {target}: {a} may not include {b}")

    model = codemodel(build)
    area_links = set()
    plugin_graph = {}
    for name, (a, links, kind) in sorted(model.items()):
        if a is None:
            continue
        if a in PLUGIN:
            plugin_graph[name] = {l for l in links if model[l][0] in PLUGIN}
        for other in sorted(links):
            b = model[other][0]
            if b is None or b == "outside":
                continue
            if a != b:
                area_links.add((a, b, name, other))
            if b != a and b not in ALLOWED.get(a, set()):
                problems.append(f"target {name} ({a}) links {other} ({b}): {a} may not link {b}")
            elif a == "tools" and b == "tools" and kind == "EXECUTABLE" and model[other][2] == "SHARED_LIBRARY":
                problems.append(f"target {name} links {other}: a host loads modules at run time")
    for comp in cycles(plugin_graph):
        problems.append("the plug-in's libraries link each other in a circle: " + " -> ".join(comp))
    for comp in cycles({k: v for k, v in file_graph.items() if area_of(k) in PLUGIN}):
        problems.append("plug-in files include each other in a circle: " + " -> ".join(comp))

    if args.summary:
        for (a, b), n in sorted(area_includes.items()):
            print(f"include  {a} -> {b}  ({n})")
        for a, b, t, o in sorted(area_links):
            print(f"link     {a} -> {b}  ({t} -> {o})")
    if args.graph:
        with open(args.graph, "w") as fh:
            fh.write("digraph walls {\n  rankdir=BT;\n  node [shape=box];\n")
            for (a, b), n in sorted(area_includes.items()):
                bad = b not in ALLOWED.get(a, set())
                fh.write(f'  "{a}" -> "{b}" [label="{n}"{", color=red" if bad else ""}];\n')
            for a, b in sorted({(a, b) for a, b, _, _ in area_links}):
                bad = b not in ALLOWED.get(a, set())
                fh.write(f'  "{a}" -> "{b}" [style=dashed, label="link"{", color=red" if bad else ""}];\n')
            fh.write("}\n")
    for p in problems:
        print("check-walls: " + p, file=sys.stderr)
    if problems:
        sys.exit(1)


if __name__ == "__main__":
    main()

"""The build-time assembly of the page (cmake/AssemblePage.cmake): it follows
the imports from the entry module, places each module after those it imports,
keeps each module's names to itself, and refuses what it cannot assemble
soundly with a message that names the fault."""
import json
import os
import re
import shutil
import subprocess
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[2]
ASSEMBLER = ROOT / "cmake" / "AssemblePage.cmake"
CMAKE = os.environ.get("CMAKE_COMMAND") or shutil.which("cmake")
NODE = shutil.which("node")
ENTRY = '<script type="module" src="scripts/start.js"></script>'
PLACED = re.compile(r"^assembledModules\['([^']+)'\] = ", re.M)


def shell(body=ENTRY):
    return f"<!DOCTYPE html>\n<html><head></head><body>\n{body}\n</body></html>\n"


def assemble(folder, files, page=None):
    """Writes the shell and `files` (path -> text) under `folder` and runs the
    assembly; gives (exit code, output page or None, messages)."""
    (folder / "shell.html").write_text(page if page is not None else shell(), encoding="utf-8")
    for name, text in files.items():
        (folder / name).parent.mkdir(parents=True, exist_ok=True)
        (folder / name).write_text(text, encoding="utf-8")
    output = folder / "out" / "index.html"
    run = subprocess.run([CMAKE, f"-DSHELL={folder / 'shell.html'}", f"-DOUTPUT={output}", "-P", str(ASSEMBLER)],
                         capture_output=True, text=True)
    page_text = output.read_text(encoding="utf-8") if output.exists() else None
    return run.returncode, page_text, " ".join((run.stdout + run.stderr).split())


def module_script(page):
    found = re.findall(r'<script type="module">\n(.*?)</script>', page, re.S)
    assert len(found) == 1
    return found[0]


def run_in_node(tmp_path, script):
    """Runs the assembled script as a module in node; gives what it logged, as JSON lines."""
    path = tmp_path / "page.mjs"
    path.write_text("globalThis.log = [];\n" + script + "\nconsole.log(JSON.stringify(globalThis.log));\n")
    run = subprocess.run([NODE, str(path)], capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    return json.loads(run.stdout)


REFUSALS = [
    ("a missing module",
     {"scripts/start.js": "import { a } from './gone.js';\n"},
     r"scripts/start\.js imports './gone\.js', which does not exist"),
    ("a name its module does not export",
     {"scripts/start.js": "import { a, b } from './a.js';\n", "scripts/a.js": "export const a = 1;\nconst b = 2;\n"},
     r"scripts/start\.js imports b from './a\.js', which does not export it"),
    ("a cycle",
     {"scripts/start.js": "import { a } from './a.js';\n",
      "scripts/a.js": "import { b } from './b.js';\nexport const a = 1;\n",
      "scripts/b.js": "import { a } from './a.js';\nexport const b = 2;\n"},
     r"cycle: scripts/start\.js -> scripts/a\.js -> scripts/b\.js -> scripts/a\.js"),
    ("a module importing itself",
     {"scripts/start.js": "import { x } from './start.js';\nexport const x = 1;\n"},
     r"cycle: scripts/start\.js -> scripts/start\.js"),
    ("an exported variable",
     {"scripts/start.js": "import { n } from './a.js';\n", "scripts/a.js": "export let n = 0;\n"},
     r"scripts/a\.js exports the variable n"),
    ("a default export",
     {"scripts/start.js": "export default function go() {}\n"},
     r"'export default function go' is not a form of export"),
    ("an export list",
     {"scripts/start.js": "const a = 1;\nexport { a };\n"},
     r"'export' is not a form of export"),
    ("one name exported twice",
     {"scripts/start.js": "export const a = 1;\nexport function a() {}\n"},
     r"scripts/start\.js exports a twice"),
    ("a namespace import",
     {"scripts/start.js": "import * as all from './a.js';\n", "scripts/a.js": "export const a = 1;\n"},
     r"scripts/start\.js: an import of a form the page's modules do not use"),
    ("a renamed import",
     {"scripts/start.js": "import { a as b } from './a.js';\n", "scripts/a.js": "export const a = 1;\n"},
     r"imports 'a as b' from './a\.js': only plain names"),
    ("an import of nothing",
     {"scripts/start.js": "import { } from './a.js';\n", "scripts/a.js": "export const a = 1;\n"},
     r"scripts/start\.js imports nothing from './a\.js'"),
    ("an import without its semicolon",
     {"scripts/start.js": "import { a } from './a.js'\n", "scripts/a.js": "export const a = 1;\n"},
     r"scripts/start\.js: an import that does not end with ';'"),
    ("a package name",
     {"scripts/start.js": "import { a } from 'a';\n"},
     r"imports 'a': only a relative path to a \.js file"),
    ("a file outside the page's sources",
     {"scripts/start.js": "import { a } from '../../a.js';\n"},
     r"imports '\.\./\.\./a\.js', which lies outside the page's sources"),
    ("text that would close the script element",
     {"scripts/start.js": "const end = '</script>';\n"},
     r"scripts/start\.js holds \"</script>\", which would end its element early"),
]


@pytest.mark.parametrize("files, message", [case[1:] for case in REFUSALS], ids=[case[0] for case in REFUSALS])
def test_refuses_what_it_cannot_assemble_soundly(tmp_path, files, message):
    code, page, messages = assemble(tmp_path, files)
    assert code != 0
    assert page is None
    assert re.search("page assembly: .*" + message, messages), messages


@pytest.mark.parametrize("body, why", [
    ('<script src="scripts/start.js"></script>', "a classic script"),
    (ENTRY + '\n<script>var loose = 1;</script>', "a second script"),
    (ENTRY + "\n" + ENTRY.replace("start", "other"), "a second entry"),
])
def test_refuses_a_shell_that_does_not_load_one_entry_module(tmp_path, body, why):
    code, page, messages = assemble(tmp_path, {"scripts/start.js": "\n", "scripts/other.js": "\n"}, shell(body))
    assert code != 0, why
    assert "must load its code as one entry module" in messages, messages


def test_takes_a_page_without_code_as_it_is(tmp_path):
    page_in = shell('<link rel="stylesheet" href="styles/a.css">\n<p>no code here</p>')
    code, page, messages = assemble(tmp_path, {"styles/a.css": "a{}\n"}, page_in)
    assert code == 0, messages
    assert page == page_in.replace('<link rel="stylesheet" href="styles/a.css">', "<style>\na{}\n</style>")


def test_refuses_a_missing_entry(tmp_path):
    code, _, messages = assemble(tmp_path, {})
    assert code != 0
    assert re.search(r"loads scripts/start\.js, which does not exist", messages), messages


# A diamond: start imports a and b, both import c. Each module logs itself as it runs.
DIAMOND = {
    "scripts/start.js": "import { a } from './a.js';\nimport { b, B } from './lib/b.js';\n"
                        "log.push('start', a(), b, new B().kind);\n",
    "scripts/a.js": "import { c } from './lib/c.js';\nlog.push('a');\nexport function a() { return 'a' + c; }\n",
    "scripts/lib/b.js": "import {\n  c,\n} from './c.js';\nlog.push('b');\n"
                        "export const b = 'b' + c;\nexport class B { constructor() { this.kind = 'B'; } }\n",
    "scripts/lib/c.js": "log.push('c');\nconst hidden = 'not for others';\nexport const c = 'c';\n",
}


def test_places_each_module_once_after_the_modules_it_imports(tmp_path):
    code, page, messages = assemble(tmp_path, DIAMOND)
    assert code == 0, messages
    # The order in which browsers run them: depth first, in the order of the imports.
    assert PLACED.findall(module_script(page)) == ["scripts/lib/c.js", "scripts/a.js", "scripts/lib/b.js",
                                                   "scripts/start.js"]
    assert "import" not in module_script(page).replace("imports", "")
    if NODE is None:
        pytest.skip("node is not installed: the assembled modules were not run")
    assert run_in_node(tmp_path, module_script(page)) == ["c", "a", "b", "start", "ac", "bc", "B"]


SCOPE_PROBE = {
    "scripts/start.js": "import { c, box } from './c.js';\n"
                        "log.push(typeof hidden, typeof helper);\n"
                        "try { c = 'changed'; } catch (e) { log.push(e.constructor.name); }\n"
                        "box.count += 1;\nlog.push(box.count, c);\n",
    "scripts/c.js": "const hidden = 1;\nfunction helper() {}\nexport const c = 'c';\nexport const box = { count: 0 };\n",
}


def test_keeps_each_module_s_names_to_itself(tmp_path):
    if NODE is None:
        pytest.skip("node is not installed")
    code, page, messages = assemble(tmp_path, SCOPE_PROBE)
    assert code == 0, messages
    # A name the module did not import is not there; an imported binding cannot be
    # assigned; an exported object is shared, and changes through it are seen.
    assert run_in_node(tmp_path, module_script(page)) == ["undefined", "undefined", "TypeError", 1, "c"]


def test_takes_in_style_sheets_as_before(tmp_path):
    page_in = shell('<link rel="stylesheet" href="styles/a.css">\n<link rel="stylesheet" href="styles/b.css">\n'
                    + ENTRY)
    code, page, messages = assemble(tmp_path, {"styles/a.css": "a{}", "styles/b.css": "b{}\n",
                                              "scripts/start.js": "\n"}, page_in)
    assert code == 0, messages
    assert "<style>\na{}\nb{}\n</style>" in page


def test_the_page_takes_in_every_module_of_web_scripts(tmp_path):
    output = tmp_path / "index.html"
    run = subprocess.run([CMAKE, f"-DSHELL={ROOT / 'web' / 'shell.html'}", f"-DOUTPUT={output}", "-P",
                          str(ASSEMBLER)], capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    placed = PLACED.findall(module_script(output.read_text(encoding="utf-8")))
    sources = sorted("scripts/" + path.name for path in (ROOT / "web" / "scripts").glob("*.js"))
    # A module no import reaches would be left out of the page without a word.
    assert sorted(placed) == sources
    assert placed[-1] == "scripts/start.js"
    assert len(placed) == len(set(placed))


@pytest.mark.parametrize("shell_file", sorted(path.name for path in (ROOT / "web").glob("*.html")))
def test_every_page_of_web_assembles(tmp_path, shell_file):
    output = tmp_path / shell_file
    run = subprocess.run([CMAKE, f"-DSHELL={ROOT / 'web' / shell_file}", f"-DOUTPUT={output}", "-P", str(ASSEMBLER)],
                         capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    # Nothing is left to fetch: no linked style sheet, no script from a file.
    assert not re.search(r'<link rel="stylesheet"|<script[^>]* src=', output.read_text(encoding="utf-8"))

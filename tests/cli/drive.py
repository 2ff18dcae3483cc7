"""Drives the command line end to end: `drive.py PROGRAM REPOSITORY GROUP`. A row says what is run on the local
repository, and what must come of it; whatever a row does not say is not looked at."""

import csv
import io
import json
import os
import pathlib
import re
import shlex
import signal
import socket
import subprocess
import sys
import time
import unicodedata
import urllib.parse
import urllib.request

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "support"))
import programs
from programs import SCRATCH

PROGRAM, REPOSITORY, GROUP = sys.argv[1:4]
PATIENCE = 60  # of the whole of a command on a busy machine
ESCAPE = "\x1b"
faults_found = []


def issue(number, kind="Defect", **properties):
    return {"location": "tower", "schemaName": "DynamicSchema", "className": kind, "instanceId": f"I-{number}",
            "eTag": f"v{number}", "properties": properties}


def record(kind, identity, owner, properties, **more):
    return {"location": "tower", "schemaName": "DynamicSchema", "className": kind, "instanceId": identity,
            "owner": owner, "properties": properties, **more}


SEED = {"instances": [
    issue(1, _Subject="Crack, \"wide\"", Status="Open", Floor=3, _DueDate="2026-12-01T17:00:00Z", Ratio=0.1),
    issue(2, _Subject="Socket \x1b[31mred\u202e", Status="Open", Floor=1, Nested={"a": {"b": 7}}),
    issue(3, "Observation", _Subject="Ünïcode 日本語", Status="Closed"),
    record("_Comment", "C-1", "I-1", {"Text": "one", "Author": "Ada"}),
    record("_Comment", "C-2", "I-2", {"Text": "two"}),
    record("Attachment", "A-1", "I-1", {"Name": "../../note.txt"}, file="aGVsbG8K"),
    record("Attachment", "A-2", "I-1", {"Name": "big.bin"}, file="A" * 400000),
    {**issue(1, _Subject="a\rb", Text="q\"\\\n\t\x01\x7f\u0085é", Big=18446744073709551615, Small=5e-324,
             Marks="a\nb\rc\td \x7f \x85 \u200e \u2028 \u202e \u2066 \u200f \u2069 é \U0001f600", **{"Dotted.name": "d"},
             Dates="2026-12-01 17:00:00Z", Later="2026-12-01T17:00:00.5Z", Never="2026-13-41T12:00:00Z", Bare="2026-12-01T17:00:00"),
     "location": "odd"},
    {**record("Attachment", "O-1", "I-1", {"Name": ".profile"}, file="aA=="), "location": "odd"},
] + [{"location": "many", "schemaName": "DynamicSchema", "className": "Defect", "instanceId": f"M-{n:03}",
      "properties": {"_Subject": f"Number {n}" if n != 7 else "two\nlines"}} for n in range(230)]}


class Repository(programs.Process):
    def __init__(self, *options, seed=True):
        super().__init__(REPOSITORY, "--control", *options)
        self.environment = {**programs.environment([os.path.dirname(PROGRAM)]),
                            "VARNEL_FORMS_URL": self.url, "VARNEL_FORMS_LOCATION": "tower"}
        if seed:
            self.control("POST", "seed", SEED)

    def control(self, method, what, body=None):
        data = None if body is None else json.dumps(body).encode()
        asked = urllib.request.Request(f"{self.url}/_control/{what}", data, method=method)
        with urllib.request.build_opener(urllib.request.ProxyHandler({})).open(asked, timeout=PATIENCE) as answer:
            text = answer.read()
            return json.loads(text) if text else None

    def afresh(self):
        self.control("POST", "reset")
        self.control("POST", "seed", SEED)

    def requests(self):
        return self.control("GET", "requests")["requests"]


def expect(name, what, isGood, *seen):
    if not isGood:
        faults_found.append(name)
        print(f"FAULT {name}: {what}", *[f"\n    {text!r}" for text in seen])


def matches(pattern, text):
    """A pattern as text is looked for; as a function, it is asked; as JSON, the text is read."""
    if callable(pattern):
        return pattern(text)
    if isinstance(pattern, (list, dict, int)):
        try:
            return json.loads(text) == pattern
        except ValueError:
            return False
    return text == pattern[1:] if pattern.startswith("=") else re.search(pattern, text) is not None


def environment_of(repository, changes):
    environment = {**repository.environment, **(changes or {})}
    return {name: value for name, value in environment.items() if value is not None}


def run(repository, command, env=None, stdin="", cwd=None):
    code, out, err = programs.run(command, environment_of(repository, env), PATIENCE, stdin, cwd)
    return code, out.decode("utf-8", "replace"), err.decode("utf-8", "replace")


def on_terminal(repository, command, columns=80, keys="", env=None, interrupt=None, cwd=None):
    code, shown, took = programs.on_terminal(command, environment_of(repository, env), PATIENCE, columns, keys, interrupt, cwd)
    return code, shown.decode("utf-8", "replace").replace("\r\n", "\n"), took


def width_of(text):
    return sum(2 if unicodedata.east_asian_width(c) in "WF" else 1 for c in text)


def rows(repository, table):
    """Rows: (command, exit code, standard output, standard error, and more by name: `fault` for the repository, `sent`
    for the requests it must have got as (method, end of the path), `env`, `stdin`, `then` for what must hold after)."""
    for command, code, out, err, *rest in table:
        more = rest[0] if rest else {}
        repository.control("DELETE", "faults")
        repository.control("DELETE", "requests")
        for fault in more.get("faults", []):
            repository.control("POST", "faults", fault)
        got = run(repository, command, more.get("env"), more.get("stdin", ""))
        expect(command, f"exit code {got[0]} instead of {code}", got[0] == code, *got[1:])
        expect(command, "standard output", out is None or matches(out, got[1]), got[1])
        expect(command, "standard error", err is None or matches(err, got[2]), got[2])
        expect(command, "an escape in a pipe", ESCAPE not in got[1] + got[2], got)
        if "sent" in more:
            sent = [(request["method"], request["path"].split("--tower", 1)[-1]) for request in repository.requests()]
            expect(command, "what was sent", sent == more["sent"], sent)
        if "then" in more:
            expect(command, "what holds after", more["then"](repository), got)


def stored(repository, path):
    return json.loads(run(repository, f"varnel-forms api GET {path}")[1])


def verbs(repository):
    """Each verb does what it is for, and bad input is refused before anything is sent."""
    issue_path = "/DynamicSchema/BaseClass/I-1/"

    def holds(identity, **properties):
        return lambda r: all(stored(r, f"DynamicSchema/BaseClass/{identity}/")["instance"]["properties"].get(name) == value
                             for name, value in properties.items())

    unsent = {"sent": []}
    subjects = "varnel-forms list issues --jq '[.[].instanceId]' "
    rows(repository, [
        (subjects, 0, ["I-1", "I-2", "I-3"], "="),
        (subjects + "--class Defect --order -_Subject", 0, ["I-2", "I-1"], "="),
        (subjects + "--order Floor,-Status --filter \"Status eq 'Open'\" --skip 1 --top 5", 0, ["I-1"], "="),
        (subjects + "--top 2", 0, ["I-1", "I-2"], "=", {"sent": [("GET", "/DynamicSchema/BaseClass!poly")]}),
        ("varnel-forms list issues --select Status --top 1 --jq '.[0].properties'", 0, {"Status": "Open"}, "="),
        ("varnel-forms list issues --class 'De/fect'", 2, "=", "named by letters", unsent),
        ("varnel-forms list comments --of I-1 --jq '[.[].instanceId]'", 0, ["C-1"], "=",
         {"sent": [("GET", "/DynamicSchema/BaseClass/I-1/_Comment")] * 2}),
        ("varnel-forms list comment --of I-1 --class Defect --jq length", 0, 1, "="),
        ("varnel-forms list comments --jq length", 0, 2, "="),
        ("varnel-forms list attachments --jq '[.[].instanceId]'", 0, ["A-1", "A-2"], "="),
        ("varnel-forms list comments --class Defect", 2, "=", "--of ID", unsent),
        ("varnel-forms list issues --of I-1", 2, "=", "belong to no instance", unsent),
        ("varnel-forms list templates", 2, "=", "can't list templates", unsent),
        ("varnel-forms list nonsense", 2, "=", "no family .nonsense.*issues", unsent),
        ("varnel-forms list issues --all --top 3", 2, "=", "exclude each other", unsent),
        ("varnel-forms list issues --class azAZ_09 --jq length", 0, 0, "="),
        ("varnel-forms list issues --filter-settings a=b --jq length", 0, 3, "=",
         {"then": lambda r: "api.filtersettings=a=b" in urllib.parse.unquote(r.requests()[0]["query"])}),
        ("varnel-forms list issues --jq '-(length)'", 0, -3, "="),
        ("varnel-forms list issues --filter -v", 1, "=", "expected a property name.*--dry-run"),
        ("varnel-forms list issues --filter -v --order -v --jq -v", 2, "=", "jq does not understand -v", unsent),
        ("varnel-forms list issues --jq '.['", 2, "=", "jq does not understand", unsent),
        ("varnel-forms list issues --jq '.[0]|error(\"oh\")'", 1, "=", "oh"),
        # Pages: one document, whatever their number; without --all it says that there is more.
        ("varnel-forms list issues --all --location many --jq '[length, .[229].instanceId]'", 0, [230, "M-229"], "="),
        ("varnel-forms list issues --all --location many --skip 120 --jq '[length, .[109].instanceId]'", 0, [110, "M-229"], "="),
        ("varnel-forms list issues --location many --jq length", 0, 50, "^These are the first 50: --all"),
        ("varnel-forms list issues --location many --top 130 --jq '[length, .[129].instanceId]'", 0, [130, "M-129"], "="),
        ("varnel-forms get issues I-1", 0, lambda text: json.loads(text)["properties"]["Ratio"] == 0.1 and "0.1," in text,
         "=", {"sent": [("GET", issue_path)]}),
        ("varnel-forms get issues I-1 --select Floor --jq .properties", 0, {"Floor": 3}, "="),
        ("varnel-forms get issues ''", 2, "=", "the id is empty", unsent),
        ("varnel-forms get issues ..", 2, "=", "lead elsewhere", unsent),
        ("varnel-forms get issues 'a b?#/é'", 3, "=", "a b", {"sent": [("GET", "/DynamicSchema/BaseClass/a%20b%3F%23%2F%C3%A9/")]}),
        ("varnel-forms count issues", 0, {"total": 3, "classes": [
            {"schemaName": "DynamicSchema", "className": "Defect", "count": 2},
            {"schemaName": "DynamicSchema", "className": "Observation", "count": 1}]}, "="),
        ("varnel-forms count issues --class Defect --jq .total", 0, 2, "="),
        ("varnel-forms count issues --filter 'Floor gt 1' --jq .total", 0, 1, "="),
        ("varnel-forms count comments --of I-1 --jq .total", 0, 1, "="),
        ("varnel-forms count list-groups --jq .total", 0, 0, "="),
    ])
    create = "varnel-forms create issues --class Defect "
    rows(repository, [
        (create + "--set _Subject=a=b --set Floor:=4 --set Deep:='{\"k\":[1]}' --jq .properties", 0,
         {"_Subject": "a=b", "Floor": 4, "Deep": {"k": [1]}}, "^Created issue \\S+\\.$"),
        (create + "--file - --set Status=New --jq .properties", 0, {"Status": "New", "Floor": 1}, "^Created",
         {"stdin": '{"properties": {"Floor": 1, "Status": "Old"}}'}),
        (create + "--file - --jq '[.className, .properties]'", 0, ["Defect", {"Status": "S", "className": "X"}], "^Created",
         {"stdin": '{"Status": "S", "className": "X"}'}),
        (create + "--set Latitude:=4 --jq .properties.Latitude", 0, 4, "^Created"),
        ("varnel-forms create comments --set CreatedDate=2026-01-31T12:00:00.000Z --jq .properties.CreatedDate", 0,
         "^2026-01-31T12:00:00", "^Created"),
        (create + "-f given.json --jq .className", 0, "=Defect\n", "^Created"),
        ("varnel-forms create comments --of I-1 --set Text=hi --jq .properties.Text", 0, "=hi\n", "^Created comment",
         {"sent": [("POST", "/DynamicSchema/BaseClass/I-1/_Comment")]}),
        ("varnel-forms create forms --of I-1 --class Defect --set Name=f", 0, '"Name":"f"', "^Created form",
         {"sent": [("POST", "/DynamicSchema/Defect/I-1/FormData-forward-Forms_EC_Mapping.Form")]}),
        ("varnel-forms create comments --of I-1 --set Txt=x", 2, "=", "no property Txt", unsent),
        ("varnel-forms create comments --of I-1 --set Text:=3", 2, "=", "Text.*another type than 3", unsent),
        ("varnel-forms create files --set Size=big", 2, "=", "Size", unsent),
        ("varnel-forms create comments --set CreatedDate=yesterday", 2, "=", "CreatedDate", unsent),
        (create, 2, "=", "--set Name=value or --file", unsent),
        (create + "--set Floor:=x", 2, "=", "what Floor is set to is not JSON", unsent),
        *[(create + "--set " + wrong, 2, "=", "Name=text or Name:=JSON", unsent) for wrong in ["Floor", "=x", ":=1"]],
        (create + "--file - ", 2, "=", "standard input is not JSON", {"stdin": "{", **unsent}),
        (create + "--file nothing.json", 2, "=", "nothing.json can't be read", unsent),
        (create + "--file -", 2, "=", "one instance", {"stdin": "[1]", **unsent}),
        ("varnel-forms create stats --set a=b", 2, "=", "can't create stats", unsent),
        # An update sends what differs, for the version that was read, and says what it did.
        ("varnel-forms update issues I-1 --set Status=Done --set Floor:=3 --jq .properties.Status", 0, "=Done\n",
         "^Updated issue I-1:\n  Status: Open -> Done\n$",
         {"sent": [("GET", issue_path), ("POST", issue_path)], "then": holds("I-1", Status="Done", Floor=3, Ratio=0.1)}),
        ("varnel-forms update issues I-1 --set Status=Done --jq .properties.Floor", 0, 3, "^Nothing to change",
         {"sent": [("GET", issue_path)]}),
        ("varnel-forms update issues I-1 --set _DueDate:=null --set Floor:=null", 0, None,
         "_DueDate: 2026.*\\(nothing\\)\n.*Floor: 3 -> \\(nothing\\)", {"then": holds("I-1", _DueDate=None, Floor=None)}),
        # Somebody was faster, between reading and writing.
        ("varnel-forms update issues I-1 --set Floor:=7", 6, "=", "409.*somebody else changed it",
         {"faults": [{"operation": "get", "status": 200, "headers": [["Content-Type", "application/json"]],
                      "body": '{"instance": {"instanceId": "I-1", "eTag": "old", "properties": {"Floor": 1}}}'}]}),
        # What is as it is wanted to be is not sent: somebody else may just have changed it.
        ("varnel-forms update issues I-1 --set Status=Late --set Floor:=1", 0, None, "Status: .* -> Late",
         {"faults": [{"operation": "get", "status": 200, "headers": [["Content-Type", "application/json"]],
                      "body": '{"instance": {"instanceId": "I-1", "properties": {"Floor": 1}}}'}],
          "then": holds("I-1", Status="Late", Floor=None)}),
        ("varnel-forms update comments C-1 --set Author:=null", 2, "=", "Author can't be removed"),
        ("varnel-forms get issues I-2 > i.json; sed -i s/Open/Shut/ i.json; varnel-forms update issues I-2 -f i.json", 0,
         None, "Status: Open -> Shut", {"then": holds("I-2", Status="Shut", Nested={"a": {"b": 7}})}),
        # The same file once more is of an old version.
        ("sed -i s/Shut/Late/ i.json; varnel-forms update issues I-2 -f i.json", 6, "=",
         "409.*somebody else changed it", {"then": holds("I-2", Status="Shut")}),
        ("varnel-forms update templates T --set ClassName=x", 3, "=", "404", {"sent": [("POST", "/Plexum/Template/T/")]}),
        ("varnel-forms delete issues I-3", 2, "=", "no terminal to ask at: give --yes", unsent),
        ("varnel-forms delete issues I-3 --yes", 0, "=", "^Deleted issue I-3", {"sent": [("DELETE", "/DynamicSchema/BaseClass/I-3/")]}),
        ("varnel-forms delete issues I-3 -y", 3, "=", "404"),
        ("varnel-forms delete roles R -y", 2, "=", "can't delete roles", unsent),
    ])
    repository.afresh()
    big = os.urandom(300_000)
    (SCRATCH / "photo.jpg").write_bytes(big)

    def fetched(path, content):
        return lambda r: (SCRATCH / path).read_bytes() == content and not list(SCRATCH.glob(path + ".*"))

    rows(repository, [
        ("varnel-forms upload attachments A-1 photo.jpg --jq .instanceId", 0, "=A-1\n", "^Uploaded photo.jpg to attachment A-1",
         {"then": lambda r: ["Content-Type", "application/octet-stream"] in r.requests()[-1]["headers"]}),
        ("varnel-forms download attachments A-1 --to back.jpg", 0, "=", "^Saved back.jpg", {"then": fetched("back.jpg", big)}),
        ("varnel-forms download attachments A-2 --to back.jpg", 2, "=", "there already.*--force", {"then": fetched("back.jpg", big)}),
        ("varnel-forms download attachments A-2 --to back.jpg --force", 0, "=", "Saved", {"then": fetched("back.jpg", bytes(300_000))}),
        # The name is the service's: it must not lead out of the folder.
        ("mkdir -p in; varnel-forms download attachments A-1 --to in", 0, "=", "Saved in/note.txt", {"then": fetched("in/note.txt", big)}),
        ("cd in; varnel-forms download attachments A-1", 2, "=", "note.txt is there already"),
        ("varnel-forms upload attachments A-1 -; varnel-forms download attachments A-1 --to - | od -An -c", 0,
         "x +\\\\0 +y", "Uploaded - to", {"stdin": "x\0y"}),
        ("varnel-forms upload attachments ./photo.jpg --of I-2 --set Caption=c --jq .properties", 0,
         {"Name": "photo.jpg", "Caption": "c"}, "^Uploaded ./photo.jpg to attachment \\S+\\.$"),
        ("varnel-forms upload attachments photo.jpg --of I-2 --set Name=n --jq .properties.Name", 0, "=n\n", "^Uploaded"),
        ("varnel-forms list attachments --of I-2 --jq length", 0, 2, "="),
        ("varnel-forms download attachments O-1 --location odd --to in", 0, "=", "Saved in/O-1", {"then": fetched("in/O-1", b"h")}),
        ("varnel-forms upload files F-1 photo.jpg -n", 0, "^PUT .*/DynamicSchema/File/F-1/\\$file\n", "=", unsent),
        ("varnel-forms upload attachments A-1 nowhere.bin", 2, "=", "nowhere.bin can't be read", unsent),
        ("varnel-forms upload attachments A-1 in", 2, "=", "in can't be read", unsent),
        ("varnel-forms upload issues I-1 photo.jpg", 2, "=", "takes no files of issues", unsent),
        ("varnel-forms upload attachments A-1 photo.jpg --of I-1", 2, "=", "--of is for a new attachment", unsent),
        ("varnel-forms upload attachments - --of I-1", 2, "=", "--set Name=NAME", unsent),
        ("varnel-forms download attachments nope --to new.bin", 3, "=", "404", {"then": lambda r: not (SCRATCH / "new.bin").exists()}),
        ("varnel-forms download attachments A-2 --to cut.bin --retries 0", 5, "=", "Downloading the file of attachment A-2 failed",
         {"faults": [{"operation": "download", "truncateAfter": 1000}],
          "then": lambda r: not list(SCRATCH.glob("cut.bin*"))}),
        ("varnel-forms export issues --location many --to all.jsonl; wc -l < all.jsonl", 0, "^230\n", "Exported 230 issues to all.jsonl"),
        ("varnel-forms export issues --to all.txt -o csv && head -n 1 all.txt", 0, "^id,class,", "Exported 3 issues to all.txt"),
        ("umask 022; varnel-forms export issues --to open.csv; stat -c %a open.csv", 0, "=644\n", "^Exported"),
        ("varnel-forms export issues --to all.txt", 2, "=", "does not say its form", unsent),
        ("varnel-forms export issues --to no/where.csv", 1, "=", "can't be made", unsent),
        ("mkdir full.csv; varnel-forms export issues --to full.csv", 1, "=", "full.csv can't be written",
         {"then": lambda r: not list(SCRATCH.glob("full.csv.*"))}),
        ("varnel-forms export issues --to half.csv --location many --retries 0", 5, "=", "503",
         {"faults": [{"operation": "list", "first": 2, "status": 503}], "then": lambda r: not list(SCRATCH.glob("half*"))}),
        ("varnel-forms api GET 'DynamicSchema/Attachment/A-2/$file' --header 'Accept: application/octet-stream' | wc -c", 0, 300000, "=",
         {"then": lambda r: ["Accept", "application/octet-stream"] in r.requests()[0]["headers"]}),
        ("varnel-forms api GET 'DynamicSchema/Defect/$count' --jq .instances[0].properties.count", 0, 2, "=",
         {"then": lambda r: ["Accept", "application/json"] in r.requests()[0]["headers"]}),
        ("varnel-forms api GET '/sv1.2/Repositories/Varnel.Forms--{location}/DynamicSchema/Defect' --query '$top=1' --jq '.instances|length'",
         0, 1, "="),
        ("varnel-forms api POST DynamicSchema/BaseClass/I-1/ -f - --jq .changedInstance.change", 0, "=Modified\n", "=",
         {"stdin": '{"instance": {"properties": {"Floor": 9}}}', "then": lambda r: ["Content-Type", "application/json"] in r.requests()[0]["headers"] and holds("I-1", Floor=9)(r)}),
        ("varnel-forms api POST x -f - --content-type text/x", 3, "=", "404", {
            "stdin": "y", "then": lambda r: ["Content-Type", "text/x"] in r.requests()[0]["headers"]}),
        ("varnel-forms api GET 'DynamicSchema/Defect/$count' -i", 0, "^200 OK\n([^\n]+: [^\n]*\n)+\n{", "="),
        ("varnel-forms api DELETE DynamicSchema/BaseClass/I-1/ -i", 0, "^204 No Content\n", "="),
        ("varnel-forms api GET x --query y", 2, "=", "name=value", unsent),
        ("varnel-forms api POST x -f given.json --set a=b", 2, "=", "either --file or --set", unsent),
        ("varnel-forms api GET DynamicSchema/Defect --query \"\\$filter=Status eq 'a=b'\" --jq '.instances|length'", 0, 0, "="),
        *[(f"varnel-forms list issues {wrong}", 2, "=", wrong.split()[0], unsent)
          for wrong in ["--top 0", "--skip -1", "--timeout 0", "--retries -1", "--retries 101"]],
        *[(f"varnel-forms {command}", 2, "=", f"{missing} is required", unsent) for command, missing in [
            ("list", "FAMILY"), ("get issues", "ID"), ("upload attachments", "TARGET"), ("api", "METHOD"), ("api GET", "PATH"),
            ("profile use", "NAME"), ("completion", "SHELL")]],
        ("varnel-forms demo --port 65536", 2, "=", "--port"),
    ])
    # Each family: its path, a property of it, and the first letters of what it offers. An update reads first.
    offers = {
        "attachments": ("DynamicSchema/Attachment", "Name", "lgcueo"), "audit-records": ("DynamicSchema/AuditRecord", "Name", "lg"),
        "classes": ("Schemas/Class", "Name", "lgcue"), "comments": ("DynamicSchema/_Comment", "Author", "lgcue"),
        "exports": ("Bcf/Export", "InstanceClass", "c"), "external-files": ("DynamicSchema/_ExternalFile", "ItemId", "lgcue"),
        "files": ("DynamicSchema/File", "Name", "lgcueo"), "form-definitions": ("Forms_EC_Mapping/FormDefinition", "ClassName", "lgcue"),
        "form-styles": ("Forms_EC_Mapping/FormStyle", "Name", "lgcue"), "forms": ("Forms_EC_Mapping/Form", "Name", "lgcue"),
        "imports": ("Bcf/Import", "InstanceClass", "c"), "issues": ("DynamicSchema/BaseClass", "Any", "lgcue"),
        "list-groups": ("Lists/ListGroup", "Name", "lgcueo"), "list-trees": ("Lists/ListTree", "Tree", "lgcue"),
        "list-values": ("Lists/ListValue", "Dependencies", "lgcue"), "members": ("Plexum/ProjectMember", "Name", "l"),
        "pdfs": ("FormPDF/GeneratedPDF", "FileName", "lgco"), "renderers": ("Plexum/Renderer", "Name", "lgo"),
        "roles": ("Plexum/ProjectRole", "Name", "l"), "schemas": ("Schemas/Schema", "Name", "lgcue"),
        "settings": ("Plexum/ProjectSettings", "PdfStorageDirectory", "lgcue"), "stats": ("Plexum/Stats", "Name", "lg"),
        "user-settings": ("Plexum/UserSettings", "", "lgcue"), "workflows": ("Workflow/WorkflowDefinition", "Discipline", "lgcue")}
    for letter, command, sent in [("l", "list {0}", "GET {0}"), ("g", "get {0} X", "GET {0}/X/"), ("c", "create {0} --set {1}=x", "POST {0}"),
                                  ("u", "update {0} X --set {1}=x", "GET {0}/X/ POST {0}/X/"), ("e", "delete {0} X", "DELETE {0}/X/"),
                                  ("o", "download {0} X --to -", "GET {0}/X/$file")]:
        asked = {name: offer for name, offer in offers.items() if offer[1] or letter not in "cu"}
        each = "; ".join(f"echo $(varnel-forms {command.format(name, offer[1])} -n 2>&1 | grep -oE '^[A-Z]+ |Varnel.*|can.t')"
                         for name, offer in asked.items())
        shown = [line.replace("Varnel.Forms--tower/", "").split("?")[0].replace("!poly", "") for line in run(repository, each)[1].splitlines()]
        wanted = [sent.format(path) if letter in verbs else "can't" for path, _, verbs in asked.values()]
        expect(f"{command} of each family", "what it is", shown == wanted, *[pair for pair in zip(asked, shown, wanted) if pair[1] != pair[2]])


def outputs(repository):
    """Each form in a pipe, on terminals of 40 and 80 columns, and what is never in it."""
    table = "varnel-forms list issues "
    listed = list(csv.reader(io.StringIO(run(repository, table + "-o csv")[1])))
    expect("csv", "its rows", listed[0] == ["id", "class", "_Subject", "Status", "AssignedTo", "_DueDate"] and
           listed[1] == ["I-1", "Defect", 'Crack, "wide"', "Open", "", "2026-12-01T17:00:00Z"] and len(listed) == 4, listed)
    rows(repository, [
        (table + "--columns id,Nested.a.b,eTag -o csv", 0, "=id,Nested.a.b,eTag\nI-1,,v1\nI-2,7,v2\nI-3,,v3\n", "="),
        (table + "--add-column Floor,Ratio -o csv --top 1", 0, "DueDate,Floor,Ratio\nI-1,.*,3,0.1\n$", "="),
        (table + "--columns id,Floor --top 2", 0, [{"id": "I-1", "Floor": 3}, {"id": "I-2", "Floor": 1}], "="),
        (table + "--columns schema,class,Dotted.name -o csv --top 1 --location odd", 0,
         "=schema,class,Dotted.name\nDynamicSchema,Defect,d\n", "="),
        (table + "--columns Marks -o table --location odd", 0,
         "=Marks\na b c d \ufffd \ufffd \ufffd \ufffd \ufffd \ufffd \ufffd \ufffd é \ud83d\ude00\n".encode("utf-16", "surrogatepass").decode("utf-16"), "="),
        (table + "-o jsonl", 0, lambda text: [json.loads(line)["instanceId"] for line in text.splitlines()] == ["I-1", "I-2", "I-3"], "="),
        (table + "-o jsonl --jq .instanceId", 0, "=I-1\nI-2\nI-3\n", "="),
        (table + "-o jsonl --columns id --jq .", 0, "^{\"id\":\"I-1\"}\n", "="),
        (table, 0, lambda text: json.loads(text)[1]["properties"]["_Subject"].startswith("Socket \x1b[31m"), "="),
        (table + "--filter 'Floor gt 99'", 0, [], "="),
        (table + "--location odd --columns _Subject -o csv", 0, '=_Subject\n"a\rb"\n', "="),
        (table + "--location many --top 1 --columns _Subject -o csv --filter \"_Subject eq 'two\nlines'\"", 0, '=_Subject\n"two\nlines"\n', "="),
        (table + "--top 2 --columns id", 0, '=[\n{"id":"I-1"},\n{"id":"I-2"}\n]\n', "="),
        *[(f"varnel-forms list {name} -o csv | head -n 1", 0, f"={columns}\n", "=") for name, columns in [
            ("attachments", "id,Name,Size,Caption,CreatedDate"), ("audit-records", "id,RecordDate,RecordBy,Action,Values"),
            ("comments", "id,Text,Author,CreatedDate"), ("external-files", "id,Name,ItemId,BackItemUrl"), ("files", "id,Name,Size,CreatedDate")]],
        ("varnel-forms get issues I-1 --location odd", 0,
         lambda text: all(part in text for part in [
             '"Big":18446744073709551615', '"Small":5e-324', r'"Text":"q\"\\\n\t\u0001\u007f\u0085é"', r'"a\u000db"']), "="),
        (table + "--add-column AssignedTo -o table --top 1", 0, "AssignedTo", "="),
        ("varnel-forms list list-groups -o csv", 0, "=id,Name,Lists,ModifiedDate\n", "="),
        (table + "-o table", 0, "^id +class +_Subject +Status +_DueDate\nI-1 .* 2026-12-01T17:00:00Z\n", "="),
        (table + "-o table --columns id,Floor --top 1", 0, "=id   Floor\nI-1  3\n", "="),
        ("varnel-forms get issues I-1 -o table", 0, "(?s)^id +I-1\nclass +Defect\neTag +v1\n.*\nFloor +3\n", "="),
        ("varnel-forms get issues I-1 -o csv --columns id,Floor", 0, "=id,Floor\nI-1,3\n", "="),
        ("varnel-forms count issues -o table", 0, "=class        count\nDefect       2\nObservation  1\ntotal        3\n", "="),
        ("varnel-forms count issues --class Defect -o table", 0, "=class   count\nDefect  2\n", "="),
        (table + "-o xml", 2, "=", "xml"),
        (table + "-o csv --jq .", 2, "=", "--jq goes with"),
        # A reader that has enough is no failure; an output that can't be written is one.
        ("varnel-forms list issues --all --location many -o jsonl | head -n 1", 0, "^{.*}\n$", "="),
        ("varnel-forms download attachments A-2 --to - | head -c 5 | wc -c", 0, 5, "="),
        ("varnel-forms list issues > /dev/full", 1, "=", "standard output can't be written"),
    ])
    for columns, name, command, good in [
        (80, "a table", table, lambda text: "I-1  Defect" in text and "2026-12-01 19:00" in text and "…" not in text),
        (40, "a narrow table", table, lambda text: "_Subject" in text and "Not shown: _DueDate\n" in text),
        (20, "a narrower table", table, lambda text: "Not shown: _Subject…" in text),
        (80, "JSON when it is asked for", table + "-o json", 
         lambda text: '    "Status": "Open"' in text and json.loads(text)[0]["properties"]["_DueDate"] == "2026-12-01T17:00:00Z"),
        (80, "what jq gives", "varnel-forms list issues --jq '.[0].instanceId, \"a\\nb\\u001b\"'", lambda text: text == "I-1\na\nb\ufffd\n"),
        (40, "an instance", "varnel-forms get issues I-1", lambda text: "_DueDate  2026-12-01 19:00" in text),
        (80, "dates and what is none", "varnel-forms get issues I-1 --location odd --columns Dates,Later,Never,Bare", lambda text: [
            line.split(maxsplit=1)[1] for line in text.splitlines()] == ["2026-12-01 17:00:00Z", "2026-12-01 19:00",
                                                                         "2026-13-41T12:00:00Z", "2026-12-01T17:00:00"]),
        (40, "a long word", "varnel-forms get issues I-2", lambda text: "Nested" in text),
        (80, "a change", "varnel-forms update issues I-3 --set Status=Open", lambda text: text == "Updated issue I-3:\n  Status: Closed -> Open\n"),
    ]:
        code, text, _ = on_terminal(repository, command, columns, env={"NO_COLOR": "1"})
        expect(f"{name} in {columns} columns", "how it looks", code == 0 and good(text), text)
        expect(f"{name} in {columns} columns", "an escape in spite of NO_COLOR", ESCAPE not in text, text)
        if "json" not in command:
            wide = [line for line in text.splitlines() if width_of(line) > columns]
            expect(f"{name} in {columns} columns", "too wide", not wide, wide)
    lines = on_terminal(repository, table, env={"NO_COLOR": "1"})[1].splitlines()
    starts = {width_of(re.split("Open|Closed|Status", line)[0]) for line in lines}
    expect("a table with wide characters", "columns that are not straight", len(starts) == 1, lines)
    for env, has in [({}, True), ({"NO_COLOR": "1"}, False), ({"NO_COLOR": ""}, True), ({"TERM": "dumb"}, False), ({"TERM": ""}, False), ({"TERM": None}, False)]:
        _, text, _ = on_terminal(repository, table, env=env)
        expect(f"colours with {env}", "whether there are some", (ESCAPE in text) == has, text)
        expect(f"colours with {env}", "an escape of the service's", "[31m" not in text or "\ufffd[31m" in text, text)
    long = {"instances": [dict(issue(1, _Subject="A subject of some length", Status="Open"), location="ids",
                               instanceId="0d602ab4-cf59-41bf-b42c-cfb812f6589c")]}
    repository.control("POST", "seed", long)
    for columns, pattern in [(40, "(?m)^0d602ab4-cf59-41bf-b42c-cfb812f6589c$"), (80, "(?m)^0d602ab4-cf59-41bf-b42c-cfb812f6589c  Defect")]:
        _, text, _ = on_terminal(repository, table + "--location ids", columns, env={"NO_COLOR": "1"})
        expect(f"ids in {columns} columns", "they stay whole, or stand in a record", matches(pattern, text), text)
    _, text, _ = on_terminal(repository, "varnel-forms get issues 0d602ab4-cf59-41bf-b42c-cfb812f6589c --location ids", 28, env={"NO_COLOR": "1"})
    expect("a long text in 28 columns", "how it goes on", "_Subject  A subject of some\n          length\n" in text, text)
    _, text, _ = on_terminal(repository, "varnel-forms get issues I-1 --location odd --columns _Subject,A_rather_long_name", 30, env={"NO_COLOR": "1"})
    expect("a long name in 30 columns", "how much of it there is", "A_rather_…\n" in text, text)


def failures(repository):
    """Each exit code, provoked by a fault, with one sentence; and what is repeated."""
    once = " --retries 0"
    service = '{"errorId": "E", "errorMessage": "Our own words"}'

    def fault(**members):
        return {"faults": [{"times": 0, **members}]}

    def sentence(*parts):
        return lambda text: text.startswith("varnel-forms: ") and text.count("\n") == 1 and all(part in text for part in parts)

    table = [(f"varnel-forms list issues{once}", code, None,
              sentence("Listing issues failed with status", str(status), "Our own words", "; " + advice),
              fault(operation="list", status=status, body=service))
             for status, code, advice in [
                 (400, 1, "check what you gave"), (401, 4, "give a token"), (403, 4, "ask somebody"), (404, 3, "see what there is"),
                 (405, 1, "-v shows"), (408, 5, "try again later"), (409, 6, "read it again"), (410, 3, "see what there is"),
                 (412, 6, "read it again"), (418, 1, "-v shows"), (429, 5, "try again later"), (500, 1, "-v shows"),
                 (502, 5, "try again later"), (503, 5, "try again later, or with more"), (504, 5, "try again later")]]
    table += [
        (f"varnel-forms get issues I-1{once}", 5, "=", sentence("Reading issue I-1 failed", "try again"), fault(isReset=True)),
        *[(f"varnel-forms {command}{once}", 1, None, sentence(f"varnel-forms: {attempt} failed with status 500"), fault(status=500)) for command, attempt in [
            ("count issues", "Counting issues"), ("create issues --set a=b", "Creating the issue"), ("delete issues I-1 -y", "Deleting issue I-1"),
            ("update issues I-1 --set a=b", "Updating issue I-1"), ("export issues", "Exporting issues"),
            ("upload attachments A-1 -", "Uploading - to attachment A-1"), ("download attachments A-1 --to -", "Downloading the file of attachment A-1")]],
        (f"varnel-forms list issues{once}", 1, None, sentence("(Bad Request): It is gone (You took it.); check what you gave"),
         fault(operation="list", status=400, body='{"errorMessage": "It is gone.", "errorDescription": "You took it."}')),
        (f"varnel-forms list issues -v{once}", 5, None, r"\n< .+ \(\d+ ms\)\nvarnel-forms: Listing", fault(isReset=True)),
        (f"varnel-forms list issues --timeout 0.4{once}", 5, None, sentence("no answer in time", "--timeout"), fault(isStall=True)),
        (f"varnel-forms list issues --url http://nowhere.invalid{once}", 1, None, sentence("no host of that name", "; check --url.")),
        (f"varnel-forms list issues --url http://127.0.0.1:1{once}", 5, None, sentence("no connection", "check --url")),
        ("varnel-forms list issues --url nonsense", 2, "=", sentence("no URL of a service")),
        ("varnel-forms list issues --url http://user:secret@127.0.0.1", 2, "=", lambda text: "secret" not in text and "no place for" in text),
        ("varnel-forms list issues", 2, "=", sentence("--url, VARNEL_FORMS_URL, or a profile"), {"env": {"VARNEL_FORMS_URL": None}}),
        ("varnel-forms list issues", 2, "=", sentence("--location, VARNEL_FORMS_LOCATION"), {"env": {"VARNEL_FORMS_LOCATION": None}}),
        ("varnel-forms list issues --nonsense", 2, "=", sentence("--nonsense", "--help")),
        ("varnel-forms", 2, "=", sentence("--help")),
        (f"varnel-forms list issues{once}", 1, None, sentence("Listing issues failed"), fault(operation="list", status=200, body="{")),
        ("varnel-forms list issues --jq length", 0, 3, "=", {"faults": [{"operation": "list", "status": 503, "times": 1}]}),
        ("varnel-forms get issues I-1 --retries 1", 0, None, "=", {"faults": [{"status": 503}], "sent": [("GET", "/DynamicSchema/BaseClass/I-1/")] * 2}),
        ("varnel-forms get issues I-1 --retries 1", 5, "=", sentence("503"), {"faults": [{"status": 503, "times": 2}]}),
        ("varnel-forms get issues I-1", 5, "=", sentence("503"),
         {**fault(status=503), "sent": [("GET", "/DynamicSchema/BaseClass/I-1/")] * 3}),
        (f"varnel-forms get issues I-9{once}", 3, "=", sentence("404", "varnel-forms list issues")),
        (f"varnel-forms api GET DynamicSchema/Defect/I-9/{once}", 3, "=", sentence("404", "check the path")),
        ("varnel-forms list issues --url http://", 2, "=", sentence("no URL of a service")),
        ("varnel-forms list issues --url ftp://forms.test", 2, "=", sentence("no URL of a service")),
        ("varnel-forms list issues --url 'http://forms.test/#a'", 2, "=", sentence("no URL of a service")),
        # What may have been done already is not repeated.
        ("varnel-forms create issues --set Status=x", 5, "=", sentence("503"),
         {"faults": [{"operation": "insert", "status": 503, "times": 1}], "sent": [("POST", "/DynamicSchema/BaseClass")]}),
        (f"varnel-forms api GET DynamicSchema/Defect{once}", 4, "=", sentence("GET DynamicSchema/Defect failed", "Our own words"),
         fault(status=403, body=service)),
        # The service's words are not obeyed.
        (f"varnel-forms list issues{once}", 1, None, lambda text: "bad" in text and text.count("\n") == 1,
         fault(status=500, body='{"errorMessage": "bad\\u001b[2J\\nwords"}')),
    ]
    rows(repository, table)


def credentials(repository):
    """Where the calls go and what goes with them; secrets stay secret."""
    guarded = Repository("--token", "s3cret", seed=False)
    other = {"VARNEL_FORMS_URL": None, "VARNEL_FORMS_LOCATION": None}
    (SCRATCH / "token").write_text("s3cret\n")
    (SCRATCH / "bad").write_text("two words")
    (SCRATCH / "headers").write_text("X-One:  1 \n\n \nAuthorization: Bearer s3cret\n")
    profiles = SCRATCH / "config/varnel-forms/profiles.json"
    ask = "varnel-forms count issues --jq .total "
    at = f"--url {guarded.url} --location tower "

    def header(name):
        return lambda r: [value for key, value in r.requests()[-1]["headers"] if key.lower() == name.lower()]

    quiet = lambda text: "s3cret" not in text
    rows(guarded, [
        (ask, 4, "=", "401.*give a token"),
        (ask + "--token-file token", 0, 0, "="),
        (ask + "--token-file -", 0, 0, "=", {"stdin": "s3cret"}),
        (ask + "--token-file bad", 2, "=", "bad holds no token"),
        (ask + "--token-file nothing", 2, "=", "can't be read"),
        (ask, 0, 0, "=", {"env": {"VARNEL_FORMS_TOKEN": "s3cret"}}),
        (ask + "--token-file token", 0, 0, "=", {"env": {"VARNEL_FORMS_TOKEN": "wrong"}}),
        (ask + "--header @headers", 0, 0, "=", {"then": lambda r: header("x-one")(r) == ["1"]}),
        (ask + "--header @headers --header X-One:2", 0, 0, "=", {"then": lambda r: header("x-one")(r) == ["2"]}),
        (ask + "--header 'authorization: Bearer s3cret'", 0, 0, "="),
        (ask + "--header 'authorization: Bearer s3cret'", 0, 0, "=", {"env": {"VARNEL_FORMS_TOKEN": "wrong"}}),
        (ask + "--token-file token --header 'authorization: Bearer wrong'", 0, 0, "="),
        (ask + "--header nonsense", 2, "=", "Name: value"),
        (ask + "--header ': value'", 2, "=", "Name: value"),
        (ask + "--token-file -", 2, "=", "standard input holds no token", {"stdin": " \n"}),
        (ask + "--token-file -", 2, "=", "standard input holds no token", {"stdin": "é"}),
        (ask + "-v --token-file token --header 'X-Mine: s3cret'", 0, None,
         lambda text: quiet(text) and "> User-Agent: varnel-forms/" in text and "> Authorization: REDACTED" in text and "> X-Mine: REDACTED" in text and "< 200" in text),
        ("varnel-forms api GET x -v --query 'api_key=s3cret' --query a=b", 4, "=", lambda text: quiet(text) and "a=b" in text),
        (ask + "-n --token-file token", 0, lambda text: quiet(text) and "Authorization: REDACTED" in text, "=", {"sent": []}),
        # Profiles.
        (f"varnel-forms profile add site {at} --token-file - && stat -c %a {profiles} {profiles.parent}", 0, "=600\n700\n",
         "site is in use", {"env": other, "stdin": "s3cret"}),
        (ask, 0, 0, "=", {"env": other}),
        (ask + "--profile site", 0, 0, "=", {"env": other}),
        (ask + "--profile none", 2, "=", "no profile .none", {"env": other}),
        ("varnel-forms profile list", 0, lambda text: quiet(text) and json.loads(text)[0]["token"] == "stored", "=", {"env": other}),
        ("varnel-forms profile list -o csv | head -n 1", 0, "=name,current,url,location,token\n", "=", {"env": other}),
        ("varnel-forms profile add x --url nonsense", 2, "=", "no URL of a service", {"env": other}),
        (f"varnel-forms profile add x --token-file bad {at}", 2, "=", "bad holds no token", {"env": other}),
        *[(f"varnel-forms profile add home {at} && cat .config/varnel-forms/profiles.json", 0, '"home"', None,
           {"env": {**other, "XDG_CONFIG_HOME": elsewhere}}) for elsewhere in [None, "relative"]],
        (f"varnel-forms profile add two --url {repository.url} --token-file token", 0, "=", "two was added", {"env": other}),
        ("varnel-forms profile list -o csv --columns name,token", 0, f"=name,token\nsite,stored\ntwo,in {SCRATCH}/token\n", "=", {"env": other}),
        # A token goes to the host that its source names: not to another one.
        (ask + f"--url {repository.url} -v", 0, 3, lambda text: "is not sent to" in text and "Authorization" not in text, {"env": other}),
        (ask + f"--url {repository.url} -v", 0, 3, lambda text: "Authorization" not in text,
         {"env": {"VARNEL_FORMS_TOKEN": "s3cret", "VARNEL_FORMS_URL": guarded.url}}),
        (f"{ask} {at} --profile site -v", 0, 0, lambda text: "is not sent to" not in text and "Authorization: REDACTED" in text,
         {"env": {"VARNEL_FORMS_TOKEN": "wrong", "VARNEL_FORMS_URL": repository.url}}),
        (ask + f"--url {guarded.url}", 0, 0, "=", {"env": {**other, "VARNEL_FORMS_LOCATION": "x", "VARNEL_FORMS_TOKEN": "s3cret"}}),
        # A flag beats the environment, which beats the profile.
        (ask + "--profile two --location tower", 0, 3, "=", {"env": other}),
        (ask + "--profile two --location many", 0, 230, "=", {"env": {**other, "VARNEL_FORMS_LOCATION": "tower"}}),
        (ask + "--profile two", 0, 230, "=", {"env": {**other, "VARNEL_FORMS_LOCATION": "many"}}),
        (ask, 0, 3, "=", {"env": {**other, "VARNEL_FORMS_PROFILE": "two", "VARNEL_FORMS_LOCATION": "tower"}}),
        (ask + "--profile two --location tower", 0, 3, "=", {"env": {**other, "VARNEL_FORMS_PROFILE": "site"}}),
        ("varnel-forms profile use two && varnel-forms profile remove site && varnel-forms profile list --jq '[.[].name,.[].current]'",
         0, ["two", True], "gone", {"env": other}),
        ("varnel-forms profile remove site", 2, "=", "no profile", {"env": other}),
        (f"varnel-forms profile add site {at} && varnel-forms profile use site && varnel-forms profile remove site", 0, "=", "gone", {"env": other}),
        (ask, 0, 3, "=", {"env": {**other, "VARNEL_FORMS_PROFILE": "two", "VARNEL_FORMS_LOCATION": "tower"}}),
        ("varnel-forms profile use site", 2, "=", "no profile", {"env": other}),
        ("varnel-forms profile add x", 2, "=", "--url", {"env": other}),
        ("varnel-forms profile remove two", 0, "=", "gone", {"env": other}),
        (ask, 2, "=", "nothing says where the service is", {"env": other}),
        # Of one origin is what has the same scheme, host and port, however they are written.
        *[(ask + f"-n --url {url}", 0, lambda text, same=same: ("Authorization" in text) == same, "=",
           {"env": {"VARNEL_FORMS_TOKEN": "s3cret", "VARNEL_FORMS_URL": "https://forms.test/a"}}) for url, same in [
               ("https://FORMS.test:443", True), ("https://forms.test/b", True), ("http://forms.test", False),
               ("https://forms.test:444", False), ("https://other.test", False)]],
        ("varnel-forms api GET x -v --query design=plain " + " ".join(f"--query {name}=s3cret" for name in [
            "X-Authorization", "cookie", "access_token", "client_secret", "Password", "sort-key", "signature", "sig"]), 4, "=",
         lambda text: quiet(text) and "design=plain" in text),
    ])
    # What is in the list of processes, and what is asked for at a terminal.
    stalled = subprocess.Popen([PROGRAM, "list", "issues", "--header", "X-A: s3cret", "--header=X-B: s3cret", "--url", guarded.url,
                                "--location", "x"], env=guarded.environment, stderr=subprocess.DEVNULL, stdout=subprocess.DEVNULL) \
        if guarded.control("POST", "faults", {"isStall": True}) else None
    # Requests without a good token meet no fault: this one is held by its header.
    time.sleep(0.3)
    line = pathlib.Path(f"/proc/{stalled.pid}/cmdline").read_bytes() if stalled.poll() is None else b""
    expect("processes", "a secret in the list", b"s3cret" not in line, line)
    stalled.wait(PATIENCE)
    guarded.control("DELETE", "faults")
    code, text, _ = on_terminal(guarded, f"varnel-forms profile add asked {at} --token-file -", keys="s3cret\n", env=other)
    expect("a token asked for", "whether it is stored", code == 0 and "s3cret" in profiles.read_text() and "Token: \n" in text, code, text)
    expect("a token asked for", "an echo", "s3cret" not in text, text)


def manners(repository):
    """Dry runs, terminals that are asked, bars, Ctrl-C."""
    rows(repository, [
        (f"varnel-forms {verb} -n", 0, out, "=", {"sent": []}) for verb, out in [
            ("list issues --filter \"Status eq 'x'\"", f"^GET {repository.url}/.*BaseClass!poly\\?\\$filter=Status eq 'x'&"),
            ("create issues --class Defect --set Floor:=3", '(?s)^POST .*/DynamicSchema/Defect\n.*"Floor": 3'),
            ("update issues I-1 --set Floor:=5", '(?s)^GET .*/I-1/\n.*\nPOST .*/I-1/\n.*"eTag": "\\(that of the answer\\)".*"Floor": 5'),
            ("delete issues I-1", "^DELETE .*/I-1/\n"),
            ("upload attachments token --of I-1", '(?s)^POST .*/Attachment\n.*"Name": "token".*\nPUT .*/NEW-ID/\\$file\n'),
            ("download attachments A-1", "(?s)^GET .*/A-1/\n.*\nGET .*/A-1/\\$file\n"),
            ("export issues", "^GET .*BaseClass!poly"),
            ("count issues", "^GET .*/\\$count\n"),
            ("api PUT a/b --set c=d", '(?s)^PUT .*/a/b\n.*"c": "d"'),
        ]] + [("varnel-forms list issues -v --jq length", 0, 3, "^> GET http.*\\n(> .*\\n)+< 200 OK \\(\\d+ ms\\)\n")])
    for keys, code, isThere in [("n\n", 1, True), ("\n", 1, True), ("y\n", 0, False), ("Y\n", 0, False), ("yes\n", 0, False)]:
        repository.afresh()
        got, text, _ = on_terminal(repository, "varnel-forms delete issues I-3", keys=keys)
        expect(f"delete answered {keys!r}", "what came of it", got == code and "Delete issue I-3? [y/N]" in text and
               (run(repository, "varnel-forms get issues I-3")[0] == 0) == isThere, got, text)
    run(repository, "head -c 2100000 /dev/zero | varnel-forms upload attachments A-1 -")
    slow = {"operation": "download", "times": 0, "dripBytes": 140000, "dripPause": 100}
    repository.control("POST", "faults", slow)
    code, text, _ = on_terminal(repository, "varnel-forms download attachments A-1 --to slow.bin", 40)
    bars = re.findall(r"\r(\[[#.]{8}\] [\d.]+ [KM]B of 2\.1 MB *)(?=\r)", text)
    expect("a bar", "whether there is one, within its line", code == 0 and len(bars) > 3 and
           all(len(part.rstrip("\n")) <= 40 for part in text.split("\r")), code, text)
    expect("a bar", "what is left of a longer one", " MB of 2.1 MB " in bars[-1] and [*map(len, bars)] == sorted(map(len, bars)) and
           "\r" + " " * len(bars[-1]) + "\r" in text, text)
    code, out, err = run(repository, "varnel-forms download attachments A-1 --to slow2.bin")
    expect("a bar in a pipe", "there is none", code == 0 and err == "Saved slow2.bin.\n" and out == "", out, err)
    repository.control("DELETE", "faults")
    repository.control("POST", "faults", {"operation": "list", "times": 0, "delay": 200})
    for command, shown in [("list issues --all --location many > /dev/null", r"\r\d+ issues"),
                           ("export issues --location many --to many.csv", r"\] \d+ of 230 issues"),
                           ("export issues --location many --filter \"_Subject ne 'x'\" --to many.csv", r"\r\d+ issues")]:
        _, text, _ = on_terminal(repository, "varnel-forms " + command)
        expect(command, "what it counts", re.search(shown, text), text)
    for name, fault, command in [
        ("download", slow, "varnel-forms download attachments A-1 --to gone.bin"),
        ("list", {"operation": "list", "isStall": True, "times": 0}, "varnel-forms list issues > gone.json"),
        ("export", {"operation": "list", "first": 2, "isStall": True, "times": 0}, "varnel-forms export issues --location many --to gone.csv"),
        ("retry", {"times": 0, "status": 503, "headers": [["Retry-After", "20"]]}, "varnel-forms get issues I-1"),
        ("question", None, "varnel-forms delete issues I-1"),
        ("secret", None, "varnel-forms profile add p --url http://127.0.0.1:1 --token-file -"),
        ("jq", None, "varnel-forms list issues --jq 'def f: f; f'"),
        ("demo", None, "varnel-forms demo --port 0"),
    ]:
        repository.control("DELETE", "faults")
        if fault:
            repository.control("POST", "faults", fault)
        code, text, took = on_terminal(repository, "exec " + command, interrupt=0.8)
        expect(f"Ctrl-C in {name}", f"exit code {code} after {took:.2f} s", code == 130 and took < 3, text)
        left = [path.name for path in SCRATCH.glob("gone*") if path.suffix != ".json"]
        expect(f"Ctrl-C in {name}", "half a file", not left, left)
    rows(repository, [
        (f"timeout --preserve-status -s {name} 0.8 varnel-forms list issues", 128 + number, "=", "=",
         {"faults": [{"operation": "list", "isStall": True, "times": 0}]}) for name, number in [("INT", 2), ("TERM", 15)]])
    repository.control("DELETE", "faults")


def examples_of(text):
    return [line[2:] for line in text.split("Examples:\n", 1)[-1].split("\n\n")[0].splitlines()] if "Examples:" in text else []


def help_and_demo(repository):
    """Every example of the help runs on the demo's repository; completion, the manual, and the demo itself."""
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        port = str(probe.getsockname()[1])
    demo = subprocess.Popen([PROGRAM, "demo", "--port", port], stdout=subprocess.PIPE, text=True, env=repository.environment)
    shown = ""
    for line in demo.stdout:
        shown += line
        if "--set Status=Closed" in line:
            break
    lines = [line.strip() for line in shown.splitlines() if line.startswith("  ")]
    expect("demo", "a line and three commands", len(lines) == 4 and lines[0].startswith("export ") and f":{port} " in lines[0], shown)
    given = dict(part.split("=", 1) for part in lines[0].split()[1:])
    there = type("There", (), {"environment": {**repository.environment, **given}})
    general = run(there, "varnel-forms --help")[1]
    names = re.findall(r"^  ([a-z-]+) {2,}", general.split("Subcommands:")[1].split("\n\n")[0], re.M)
    expect("help", "the verbs", {"list", "get", "count", "create", "update", "delete", "upload", "download", "export", "api",
                                 "profile", "completion", "demo"} == set(names), names)
    expect("help", "the exit codes", "0 done, 1 other failure, 2 wrong usage, 3 not found, 4 not allowed, 5 temporary (try again), 6 conflict." in general, general)
    for identity in ["A-1", "A-2"]:
        size = run(there, f"varnel-forms get attachments {identity} --jq .properties.Size; varnel-forms download attachments {identity} --to - | wc -c")
        expect("demo", f"the size of {identity}", len(set(size[1].split())) == 1, size)
    work = SCRATCH / "examples"
    work.mkdir()
    ran = 0
    helps = [["profile", name] for name in ("add", "list", "use", "remove")] + [[name] for name in names]
    for words in helps:
        text = run(there, shlex.join(["varnel-forms", *words, "--help"]))[1]
        examples = examples_of(text)
        wide = [line for line in text.splitlines() if re.match("  -| {28}", line) and len(line) > 79]
        expect(f"help of {words}", "too wide", not wide, wide)
        expect(f"help of {words}", "no example", examples or words[-1] in ("profile", "demo"), text)
        for example in examples:
            code, out, err = run(there, example, cwd=work)
            ran += 1
            expect(example, f"exit code {code}", code == 0 and (out or err), out, err)
    expect("help", "how many examples", ran > 25, ran)
    for command in lines[1:]:
        code, out, err = run(there, command)
        expect(command, f"exit code {code}", code == 0 and out, out, err)
    # Completion: what the program says, and what shells make of it.
    expect("completion", "of nothing of the service where there is none",
           run(there, "varnel-forms complete list issues --class ''", env={"VARNEL_FORMS_URL": "http://127.0.0.1:1"})[:2] == (0, ""))
    run(there, "varnel-forms profile add shelf --url http://127.0.0.1:1")
    for words, wanted in [("list --profile ''", {"shelf"}), ("profile remove ''", {"shelf"}), ("list issues --select id,", {"id,Status"}),
                          ("list issues --add-column ''", {"Floor"}), ("get issues D-1 --select ''", {"Floor"}),
                          ("list issues --output=csv --class ''", {"Defect"}), ("list comments --class ''", {"Defect", "Observation"}), ("''", {"list", "api", "profile"}), ("list ''", {"issues", "comments"}), ("profile ''", {"add", "use"}),
                          ("list issues --class ''", {"Defect", "Observation"}), ("list issues --columns id,_S", {"id,_Subject", "id,Floor"}),
                          ("list issues --order -", {"-Floor"}), ("list issues -o ''", {"csv"}), ("list issues --a", {"--all", "--url"}),
                          ("completion ''", {"zsh"}), (f"--url {given['VARNEL_FORMS_URL']} list comments --columns ''", {"Text", "id", "class", "eTag"})]:
        got = run(there, f"varnel-forms complete {words}", env={"VARNEL_FORMS_PROFILE": None})
        expect(f"completion of {words}", "what is offered", wanted <= set(got[1].split("\n")), got)
    bash = 'eval "$(varnel-forms completion bash)"; COMP_WORDS=(varnel-forms list issues --class O); COMP_CWORD=4; _varnel_forms; echo "${COMPREPLY[@]}"'
    expect("completion", "in bash", run(there, bash)[1] == "Observation\n", run(there, bash))
    fish = 'varnel-forms completion fish | source; complete -C "varnel-forms list issues --class O"'
    expect("completion", "in fish", "Observation" in run(there, f"fish -c {shlex.quote(fish)}")[1], run(there, f"fish -c {shlex.quote(fish)}"))
    zsh = 'compdef() { :; }; eval "$(varnel-forms completion zsh)"; compadd() { echo ${(P)2}; }; words=(varnel-forms list issues --class ""); CURRENT=5; _varnel_forms'
    expect("completion", "in zsh", "Observation" in run(there, f"zsh -fc {shlex.quote(zsh)}")[1], run(there, f"zsh -fc {shlex.quote(zsh)}"))
    manual = run(there, "varnel-forms manual")[1].replace("\\", "")
    missing = [name for name in names + ["--jq", "--dry-run", "VARNEL_FORMS_TOKEN", "Exit codes"] if name not in manual]
    expect("manual", "what is missing", not missing and manual.startswith(".TH VARNEL-FORMS 1") and
           re.findall(r"(?m)^\.SH (.*)$", manual) == ["NAME", "SYNOPSIS", "DESCRIPTION", "COMMANDS", "OPTIONS"] and
           "\n.B --jq VALUE\n" in manual and manual.count("\n.nf\n") == manual.count("\n.fi\n"), missing)
    demo.send_signal(signal.SIGINT)
    expect("demo", "how it ends", demo.wait(PATIENCE) == 130)


def main():
    (SCRATCH / "given.json").write_text('{"instance": {"className": "Ignored", "properties": {"Status": "x"}}}')
    (SCRATCH / "token").write_text("s3cret\n")
    repository = Repository()
    try:
        {"verbs": verbs, "outputs": outputs, "failures": failures, "credentials": credentials, "manners": manners,
         "help": help_and_demo}[GROUP](repository)
    finally:
        programs.end_all()
    print(f"{len(faults_found)} faults")
    return 1 if faults_found else 0


sys.exit(main())

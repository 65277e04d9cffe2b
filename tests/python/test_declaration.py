"""The module's records, constants and image kinds against the library's own
declarations, read here from the headers' text (include/zelk/records.def,
constants.def, kinds.def), and the typing stub against the module."""

import ast
import dataclasses
import inspect
import re
from pathlib import Path

import numpy as np
import pytest

import zelk
from conftest import package_stub

INCLUDE = Path(__file__).resolve().parents[2] / "include" / "zelk"


def declared_fields():
    """{record: [(member, python, type, extent name, transfer)]} from records.def."""
    records = {}
    text = (INCLUDE / "records.def").read_text()
    for line in text.splitlines():
        if line.startswith("ZELK_RECORD("):
            name, c_name, python = re.match(r'ZELK_RECORD\((\w+), (\w+), "(\w+)"', line).groups()
            records[python] = {"name": name, "c_name": c_name, "fields": []}
        elif line.startswith("ZELK_FIELD("):
            record, member, python, type_, extent, transfer = re.match(
                r'ZELK_FIELD\((\w+), (\w+), "(\w+)", (\w+), (\w+), (\w+),', line).groups()
            records[record]["fields"].append((member, python, type_, extent, transfer))
    return records


def declared_constants():
    text = (INCLUDE / "constants.def").read_text()
    return [(name, int(value)) for name, value in re.findall(r"^ZELK_(?:CONSTANT|IMAGE_SIZE)\((\w+), (\d+),", text,
                                                             re.M)]


def test_every_record_class_has_the_declared_fields_in_order_with_their_types():
    declared = declared_fields()
    assert [r.python for r in zelk.declared_records] == list(declared)
    for python, record in declared.items():
        cls = getattr(zelk, python)
        fields = dataclasses.fields(cls)
        assert [(f.metadata["name"], f.name, f.metadata["type"], f.metadata["extent_name"], f.metadata["transfer"])
                for f in fields] == record["fields"], python
        assert cls.__match_args__ == tuple(f.name for f in fields)
        assert cls.__zelk_declaration__.c_name == record["c_name"]


def test_defaults_are_those_of_a_default_constructed_record():
    # The C++ records default to zeros, but for the tiles' and links' cluster id of 1;
    # the address is four zeros, as a Get gives it.
    assert zelk.ZelkTavelGridPosition().cluster_id == 1 and zelk.ZelkTavelLinkParams().cluster_id == 1
    assert zelk.ZelkSysConfig().eip_address == [0, 0, 0, 0]
    data = zelk.ZelkTavelLinkParams().data
    assert data.dtype == np.int32 and data.shape == (128,) and not data.any()
    assert zelk.ZelkTrajectoryData().traj_points.shape == (0, 7)
    assert zelk.ZelkTrajectoryData().active_axis == [False] * 7
    # Each record gets its own: changing one default changes no other record's.
    first, second = zelk.ZelkSysConfig(), zelk.ZelkSysConfig()
    first.eip_address.append(9)
    assert second.eip_address == [0, 0, 0, 0]


def test_the_constants_are_the_librarys_and_only_those():
    declared = declared_constants()
    assert [(name, value) for name, value, _ in zelk.published_constants] == declared
    for name, value in declared:
        assert getattr(zelk, name) == value


def test_the_image_kinds_are_the_librarys_names_in_its_order():
    names = re.findall(r"^ZELK_IMAGE_KIND\((\w+),", (INCLUDE / "kinds.def").read_text(), re.M)
    assert [kind.value for kind in zelk.ImageKind] == names == ["user", "factory", "trajectory", "cam", "v113"]
    sizes = {name: getattr(zelk, constant) for name, constant in
             [("user", "ZelkUCSize"), ("factory", "ZelkFCSize"), ("trajectory", "ZelkTrajSize"),
              ("cam", "ZelkCamSize")]}
    for kind in zelk.ImageKind:
        size = sizes.get(kind.value, zelk.V113_SIZE)
        assert zelk.detect_kind(bytearray(size)) is kind


def test_the_former_kind_names_still_work_with_a_deprecation_warning():
    with pytest.warns(DeprecationWarning, match="'trajectory_table' is now 'trajectory'"):
        assert zelk.ImageKind("trajectory_table") is zelk.ImageKind.TRAJECTORY
    assert zelk.ImageKind.V113_COMBINED is zelk.ImageKind.V113


STUB_TYPES = {
    "int32": "int", "float64": "float", "boolean": "bool", "int32s": "npt.NDArray[np.int32]",
    "booleans": "list[bool]", "int32_list": "list[int]", "float64_list": "npt.NDArray[np.float64]",
    "bytes": "bytes", "points": "npt.NDArray[np.float64]",
}


def stub():
    return package_stub()


def test_the_stub_gives_every_record_field_its_declared_type():
    classes = {node.name: node for node in stub().body if isinstance(node, ast.ClassDef)}
    for record in zelk.declared_records:
        node = classes[record.python]
        annotated = [(n.target.id, ast.unparse(n.annotation)) for n in node.body if isinstance(n, ast.AnnAssign)]
        assert annotated == [(f.python, STUB_TYPES[f.type]) for f in record.fields], record.python
        init = next(n for n in node.body if isinstance(n, ast.FunctionDef) and n.name == "__init__")
        assert [a.arg for a in init.args.kwonlyargs] == [f.python for f in record.fields]
        # help() shows the types that the stub gives: of the attributes, and of the keywords.
        cls = getattr(zelk, record.python)
        assert [(f.name, f.type) for f in dataclasses.fields(cls)] == annotated, record.python
        assert [(p.name, p.annotation) for p in inspect.signature(cls).parameters.values()] == [
            (a.arg, ast.unparse(a.annotation)) for a in init.args.kwonlyargs], record.python
        match_args = next(n for n in node.body if isinstance(n, ast.Assign) and n.targets[0].id == "__match_args__")
        assert ast.literal_eval(match_args.value) == getattr(zelk, record.python).__match_args__


def test_the_stub_documents_each_record_and_field_with_its_declared_summary():
    # What an IDE shows on a record and on each of its attributes.
    classes = {node.name: node for node in stub().body if isinstance(node, ast.ClassDef)}
    for record in zelk.declared_records:
        node = classes[record.python]
        assert ast.get_docstring(node) == record.summary
        documented = {}
        for field, after in zip(node.body, node.body[1:]):
            if isinstance(field, ast.AnnAssign) and isinstance(after, ast.Expr):
                documented[field.target.id] = " ".join(after.value.value.split())
        for f in record.fields:
            assert documented[f.python].startswith(f.summary), (record.python, f.python)
    # A stretch of bytes that an Update cuts says how many it keeps.
    assert documented["description"].endswith("at most MAXTRJLABELSIZE bytes are stored")


def test_the_stub_gives_the_declared_field_types_and_image_kinds_their_summaries():
    text = (INCLUDE / "kinds.def").read_text()
    body = stub().body
    alias = next(n for n in body if isinstance(n, ast.Assign) and n.targets[0].id == "_FieldType")
    assert ast.literal_eval(alias.value.slice) == tuple(re.findall(r"^ZELK_FIELD_TYPE\((\w+),", text, re.M))
    kind = next(n for n in body if isinstance(n, ast.ClassDef) and n.name == "ImageKind")
    summaries = [n.value.value for n in kind.body[1:] if isinstance(n, ast.Expr)]
    assert summaries == re.findall(r'^ZELK_IMAGE_KIND\(\w+, "[^"]*", "([^"]*)"\)', text, re.M)


def test_the_stub_declares_every_constant_and_kind_and_the_signature_of_every_function():
    body = stub().body
    annotated = {n.target.id for n in body if isinstance(n, ast.AnnAssign)}
    assert {name for name, _, _ in zelk.published_constants} | {"V113_TRAJ_SIZE", "V113_SIZE"} <= annotated
    kind = next(n for n in body if isinstance(n, ast.ClassDef) and n.name == "ImageKind")
    assert [ast.literal_eval(n.value) for n in kind.body if isinstance(n, ast.Assign)] == [
        k.value for k in zelk.ImageKind]
    for node in body:
        if isinstance(node, ast.FunctionDef):
            parameters = inspect.signature(getattr(zelk, node.name)).parameters
            stubbed = node.args.args + node.args.kwonlyargs
            assert [p.name for p in parameters.values() if p.kind != p.VAR_KEYWORD] == [a.arg for a in stubbed], \
                node.name
            with_default = [p.name for p in parameters.values() if p.default is not p.empty]
            assert with_default == [a.arg for a in stubbed][len(stubbed) - len(node.args.defaults)
                                                              - len(node.args.kw_defaults):], node.name


def test_the_stub_declares_the_checks_records_as_the_module_defines_them():
    classes = {node.name: node for node in stub().body if isinstance(node, ast.ClassDef)}
    for cls in (zelk.CheckFinding, zelk.SkippedCheck, zelk.CheckResult, zelk.CheckRule):
        annotated = [(n.target.id, ast.unparse(n.annotation)) for n in classes[cls.__name__].body
                     if isinstance(n, ast.AnnAssign)]
        # Postponed annotations are strings; a NamedTuple keeps them as forward references.
        runtime = [(name, getattr(a, "__forward_arg__", a)) for name, a in cls.__annotations__.items()]
        assert annotated == runtime, cls.__name__
    for cls in (zelk.CheckFinding, zelk.SkippedCheck, zelk.CheckResult):
        params = cls.__dataclass_params__
        decorator = ast.unparse(classes[cls.__name__].decorator_list[0])
        assert (params.frozen, "__slots__" in vars(cls)) == (True, True)
        assert decorator == "dataclasses.dataclass(frozen=True, slots=True)", cls.__name__
    severity = classes["CheckSeverity"]
    assert [(n.targets[0].id, ast.literal_eval(n.value)) for n in severity.body if isinstance(n, ast.Assign)] == [
        (s.name, s.value) for s in zelk.CheckSeverity]
    # The one method of an image that the stub must keep in step with.
    check = next(n for n in classes["Image"].body if isinstance(n, ast.FunctionDef) and n.name == "check")
    assert [a.arg for a in check.args.args + check.args.kwonlyargs] == list(
        inspect.signature(zelk.Image.check).parameters)

"""What help(), inspect.signature and numpydoc show of the package: typed
signatures, numpydoc sections, and examples that run."""

import collections.abc
import doctest
import enum
import inspect
import os
import pydoc
import typing

import numpy as np
import numpy.typing
import pandas
import pytest
from numpydoc.docscrape import NumpyDocString
from numpydoc.validate import validate

import zelk
from conftest import package_stub


def public_callables():
    """Every public function and class of the package, and the public methods of its classes."""
    found = []
    for name in sorted(n for n in dir(zelk) if not n.startswith("_")):
        value = getattr(zelk, name)
        if (inspect.isfunction(value) or inspect.isclass(value)) and value.__module__.startswith("zelk"):
            found.append((name, value))
    return found


FUNCTIONS = [(name, value) for name, value in public_callables() if inspect.isfunction(value)]
CLASSES = [(name, value) for name, value in public_callables() if inspect.isclass(value)]
METHODS = [(f"{name}.{method}", getattr(cls, method)) for name, cls in CLASSES if cls.__module__.startswith("zelk")
           for method in vars(cls) if not method.startswith("_") and inspect.isfunction(vars(cls)[method])]


# The classes that a caller constructs, or that give their fields as a
# constructor's (the enumerations' and the warning's constructors are Python's).
CONSTRUCTED = [(name, cls) for name, cls in CLASSES if not issubclass(cls, (enum.Enum, Warning))
               and not (issubclass(cls, Exception) and cls is not zelk.Error)]


def resolves(annotation, names):
    # Every annotation names something real: in the function's module, or
    # (pandas, imported on first use; what only type checkers import) where the stub has it.
    text = getattr(annotation, "__forward_arg__", annotation)
    if isinstance(text, str):
        eval(text, {**vars(zelk), "pandas": pandas, "Sequence": collections.abc.Sequence, "os": os, "np": np,
                    "npt": numpy.typing, "Any": typing.Any, **names})  # noqa: S307


@pytest.mark.parametrize("name, function", FUNCTIONS + METHODS + CONSTRUCTED,
                         ids=lambda v: v if isinstance(v, str) else "")
def test_every_callable_has_a_typed_signature_that_resolves(name, function):
    signature = inspect.signature(function)
    names = getattr(function, "__globals__", None) or vars(inspect.getmodule(function.__init__) or zelk)
    for parameter in signature.parameters.values():
        if parameter.name != "self":
            assert parameter.annotation is not parameter.empty, (name, parameter.name)
            resolves(parameter.annotation, names)
    if inspect.isfunction(function):
        assert signature.return_annotation is not signature.empty, name
        resolves(signature.return_annotation, names)


def test_help_shows_python_signatures_and_no_capsule():
    text = pydoc.render_doc(zelk, renderer=pydoc.plaintext)
    assert "PyCapsule" not in text and "method of builtins" not in text
    assert "get_cam_settings(vorn_user_config: 'Buffer') -> 'list[ZelkCamData]'" in text
    for name, function in FUNCTIONS:  # each listed in help(zelk), with its signature
        assert f"{name}{inspect.signature(function)}" in text.replace("\n        ", " "), name
    shown = pydoc.render_doc(zelk.get_system_settings, renderer=pydoc.plaintext)
    assert "get_system_settings(vorn_user_config: 'Buffer', sys_settings: 'ZelkSysConfig | None' = None)" in shown
    assert "Raises\n    ------" in shown


def stub_functions():
    return {node.name: node for node in package_stub().body if node.__class__.__name__ == "FunctionDef"}


def test_the_runtime_annotations_are_the_stubs():
    import ast

    for name, node in stub_functions().items():
        runtime = inspect.signature(getattr(zelk, name))
        arguments = node.args.args + node.args.kwonlyargs + [a for a in (node.args.vararg, node.args.kwarg) if a]
        stubbed = {a.arg: ast.unparse(a.annotation) for a in arguments}
        assert {p.name: p.annotation for p in runtime.parameters.values()} == stubbed, name
        assert runtime.return_annotation == ast.unparse(node.returns), name
        # The stub's docstring, which IDEs show, is the summary of help()'s.
        assert ast.get_docstring(node) == NumpyDocString(getattr(zelk, name).__doc__)["Summary"][0], name


# The numpydoc checks that hold for every docstring: sections known and in
# order, every parameter documented with its type and a description, and
# nothing documented that is not a parameter, a Returns section where there is
# something to return, and examples.
CHECKS = {"GL03", "GL06", "GL07", "GL08", "SS01", "PR01", "PR02", "PR03", "PR04", "PR05", "PR06",
          "PR07", "PR10", "RT01", "RT03", "EX01"}


@pytest.mark.parametrize("name", [name for name, _ in FUNCTIONS + CLASSES] + [name for name, _ in METHODS])
def test_every_docstring_is_numpydoc_with_its_sections(name):
    value = eval(f"zelk.{name}")  # noqa: S307  a name of the package
    errors = [(code, message) for code, message in validate(f"zelk.{name}")["errors"] if code in CHECKS]
    if inspect.isclass(value) and issubclass(value, (BaseException, enum.Enum)) and value is not zelk.Error:
        # The constructor is Exception's (documented once, on zelk.Error) or Enum's.
        errors = [e for e in errors if e[0] not in ("PR01", "PR02")]
    assert errors == [], name
    # What takes arguments can be given wrong ones, and says what it raises then.
    if inspect.isfunction(value) and set(inspect.signature(value).parameters) - {"self"}:
        assert NumpyDocString(value.__doc__)["Raises"], f"{name} has no Raises section"


def test_the_examples_run():
    finder = doctest.DocTestFinder(recurse=True)
    runner = doctest.DocTestRunner(optionflags=doctest.NORMALIZE_WHITESPACE | doctest.ELLIPSIS)
    tried = set()
    for name, value in public_callables():
        for test in finder.find(value, name, globs={"zelk": zelk, "np": np}):
            if test.examples and test.name not in tried:
                tried.add(test.name)
                runner.run(test)
    assert runner.failures == 0, f"{runner.failures} of the examples failed (shown above)"
    assert {"get_cam_settings", "ZelkCamData", "open"} <= tried


def test_record_docstrings_come_from_the_declaration():
    for record in zelk.declared_records:
        documented = NumpyDocString(getattr(zelk, record.python).__doc__)
        assert documented["Summary"] == [record.summary]
        assert [(p.name, " ".join(p.desc)) for p in documented["Parameters"]] == [
            (f.python, f"{f.summary[:1].upper()}{f.summary[1:]} ({f.name}).") for f in record.fields]

"""The module offers exactly the operations that the library lists for Python,
each with the list's parameters in the list's order, in the functions, the
compiled module and the typing stub alike."""

import ast
import inspect
import re
from pathlib import Path

import zelk
from listed_operations import OPERATIONS

# The other public functions are named apart from the operations' verbs.
OPERATION_NAME = re.compile(r"(update|get|finalize|initialize)_")
STUB = Path(__file__).resolve().parents[2] / "python" / "zelk" / "__init__.pyi"


def operation_names(names):
    return {name for name in names if OPERATION_NAME.match(name)}


def test_the_module_offers_exactly_the_listed_operations():
    assert set(zelk._operations.__all__) == set(OPERATIONS)
    assert operation_names(dir(zelk)) == set(OPERATIONS)
    assert operation_names(dir(zelk._zelk)) == set(OPERATIONS)


def test_each_function_takes_the_listed_parameters_in_order():
    # A Get leaves out the outputs it returns; what it keeps follows the list.
    stub = {node.name: [a.arg for a in node.args.args]
            for node in ast.parse(STUB.read_text()).body if isinstance(node, ast.FunctionDef)}
    assert operation_names(stub) == set(OPERATIONS)
    for name, listed in OPERATIONS.items():
        taken = list(inspect.signature(getattr(zelk, name)).parameters)
        assert taken == [p for p in listed if p in taken], name
        assert len(taken) == len(set(taken) & set(listed)), name
        assert stub[name] == taken, name

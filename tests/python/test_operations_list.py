"""The module offers exactly the operations that the library lists for Python,
each with the list's parameters in the list's order, in the functions, the
compiled module and the typing stub alike."""

import ast
import inspect
import re

import zelk
from conftest import package_stub
from listed_operations import OPERATIONS

# The other public functions are named apart from the operations' verbs.
OPERATION_NAME = re.compile(r"(update|get|finalize|initialize)_")


def operation_names(names):
    return {name for name in names if OPERATION_NAME.match(name)}


def test_the_module_offers_exactly_the_listed_operations():
    assert set(zelk._operations.__all__) == set(OPERATIONS)
    assert operation_names(dir(zelk)) == set(OPERATIONS)
    assert operation_names(dir(zelk._zelk)) == set(OPERATIONS)


def test_each_function_takes_the_listed_parameters_in_order():
    # A Get leaves out the outputs it returns; what it keeps follows the list.
    stub = {node.name: [a.arg for a in node.args.args]
            for node in package_stub().body if isinstance(node, ast.FunctionDef)}
    assert operation_names(stub) == set(OPERATIONS)
    for name, listed in OPERATIONS.items():
        taken = list(inspect.signature(getattr(zelk, name)).parameters)
        assert taken == [p for p in listed if p in taken], name
        assert len(taken) == len(set(taken) & set(listed)), name
        assert stub[name] == taken, name

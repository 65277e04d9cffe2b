"""The module offers exactly the operations that the library lists for Python,
each with the list's parameters in the list's order, in the functions, the
compiled module and the typing stub alike."""

import ast
import inspect

import zelk
from conftest import package_stub
from listed_operations import OPERATIONS


def test_the_module_offers_exactly_the_listed_operations():
    # The compiled module's functions are the operations, all of them; the
    # package shows each as its own.
    compiled = {name for name, value in vars(zelk._zelk).items()
                if not name.startswith("_") and callable(value) and not inspect.isclass(value)}
    assert compiled == set(OPERATIONS)
    assert set(zelk._operations.__all__) == set(OPERATIONS)
    assert all(getattr(zelk, name).__module__ == "zelk" for name in OPERATIONS)


def test_each_function_takes_the_listed_parameters_in_order():
    # A Get leaves out the outputs it returns; what it keeps follows the list.
    stub = {node.name: [a.arg for a in node.args.args]
            for node in package_stub().body if isinstance(node, ast.FunctionDef)}
    assert set(OPERATIONS) <= set(stub)
    for name, listed in OPERATIONS.items():
        taken = list(inspect.signature(getattr(zelk, name)).parameters)
        assert taken == [p for p in listed if p in taken], name
        assert len(taken) == len(set(taken) & set(listed)), name
        assert stub[name] == taken, name

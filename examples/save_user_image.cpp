#include <zelk/zelk.hpp>
int main() { return 0; }

// The holder of the test framework's precompiled header; built, never run.
int main() { return 0; }

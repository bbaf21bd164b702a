// The start-up floor of --list: a process that loads nothing and does nothing.
int main() { return 0; }

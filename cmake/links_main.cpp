// The program of one library linked whole: it only has to link.
int main() { return 0; }

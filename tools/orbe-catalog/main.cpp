// Placeholder until the catalogue tool lands.
int main() { return 0; }

// The one source of the programs that parse the headers every test program shares (see
// tests/CMakeLists.txt); the program itself runs no test.

/* A C program that does nothing, linked as a peer (dialog, whiptail) is:
   the same shared objects load and relocate, and then it ends. What any
   start of that peer costs before its own work. */
int main(int argc, char** argv) {
  (void)argv;
  return argc > 99;
}

// The yardstick of the start-up benchmark: a trivial C++ program built like fakecmd. It writes
// the prompt, then copies its standard input to its standard output.
#include <iostream>
#include <string>

int main() {
    std::cout << "C:\\>" << std::flush;
    std::string line;
    while (std::getline(std::cin, line)) std::cout << line << '\n';
    return 0;
}

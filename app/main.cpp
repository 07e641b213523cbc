#include "app/ApplicationEntry.h"

int main(int argc, char** argv) {
    return velmor::runApplication(argc, argv);
}

/*
 * Hands the command line to RunEditorProgram and returns its exit code.
 */
#include "editor/editor_program.h"

int main(int argc, char** argv) {
    return qv::editor::RunEditorProgram(argc, argv);
}

#pragma once

namespace QuillmarApp {
// Starts the windowed application and returns when it quits.
int main(int argc, char** argv);
}

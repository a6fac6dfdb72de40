// Runs the registered benchmarks with a Qt application (offscreen unless QT_QPA_PLATFORM says
// otherwise) and the calling thread as the GUI thread. beforeQtEnds runs after the last
// benchmark, while the application still stands.
#pragma once

#include <functional>

int RunQtBenchmarks(int argc, char** argv, const std::function<void()>& beforeQtEnds = {});

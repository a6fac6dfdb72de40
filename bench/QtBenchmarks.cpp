/*
 * QT_QPA_PLATFORM is set to offscreen only when unset or empty; every selected benchmark then runs
 * on this thread inside one application.
 */
#include "QtBenchmarks.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include "win32/windows_messages.h"

int RunQtBenchmarks(int argc, char** argv, const std::function<void()>& beforeQtEnds) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  win32::BindGuiThread();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  // The hook runs before Shutdown and while app still exists, so fixtures holding Qt objects can
  // free them first.
  if (beforeQtEnds) beforeQtEnds();
  benchmark::Shutdown();
  return 0;
}

#pragma once

#include <QString>
#include <QTextStream>
#include <functional>
#include <utility>
#include <vector>

namespace bench {

enum class Unit { RowsPerSecond, Seconds, BytesPerRow, Bytes, Count };

// A goal on the ratio figure / reference.
struct Goal {
  enum Kind { AtLeast, AtMost } kind = AtLeast;
  double ratio = 1.0;
  QString text() const;
  bool metBy(double ratio) const;
};

// Collects each figure with the reference measured beside it in the same
// repetition, and prints one table. A figure is judged by the median of its
// per-repetition ratios, so that a slow spell of the shared machine moves both
// halves of one ratio rather than one side of the whole-run medians; the
// spread (min-max) of those ratios is printed beside it.
class Harness {
 public:
  // Fewer repetitions than this give a table without judgement.
  static constexpr int kJudgedRepetitions = 7;

  explicit Harness(int repetitions) : m_repetitions(repetitions) {}
  int repetitions() const { return m_repetitions; }

  // Measures `figure` and `reference` one right after the other, the figure
  // first in even repetitions and the reference first in odd ones, so that
  // neither always runs in the other's wake (a warm cache, a freed heap).
  // Each returns its measurement; the pair comes back as {figure, reference}.
  static std::pair<double, double> interleaved(int repetition, const std::function<double()>& figure,
                                               const std::function<double()>& reference);

  // Returns the row's index for record().
  int add(const QString& figure, const QString& reference, Unit unit, Goal goal);
  void record(int row, double figure, double reference);
  // Rows with at least one measurement.
  int measuredRows() const;

  void printTable(QTextStream& out) const;
  // Lines of a Markdown table, for the README.
  void printMarkdown(QTextStream& out) const;

  // Wall-clock seconds that `work` takes.
  static double seconds(const std::function<void()>& work);
  static QString format(double value, Unit unit);

 private:
  struct Row {
    QString figure, reference;
    Unit unit;
    Goal goal;
    std::vector<double> figures, references;
  };
  struct Line {
    QString figure, reference, ratio, spread, goal, met;
  };
  std::vector<Line> lines() const;

  int m_repetitions;
  std::vector<Row> m_rows;
};

}  // namespace bench

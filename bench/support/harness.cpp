/*
 * Gathers paired measurements row by row and turns them into a table of medians, ratios and
 * verdicts. A caller adds a row, keeps its index and records one figure with one reference per
 * repetition, usually taken from interleaved(). Nothing is computed while recording: lines()
 * derives all the text on demand from the stored pairs, and both printers draw on it, so they show
 * the same numbers.
 */
#include "harness.h"

#include <QElapsedTimer>
#include <algorithm>

namespace bench {

namespace {

// Works on a copy, since sorting must not disturb the recorded order that pairs figures with
// references. An even count averages the middle two: {4, 1, 3, 2} gives 2.5. Empty input gives 0.
double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

QString Goal::text() const {
  return (kind == AtLeast ? QStringLiteral(">= ") : QStringLiteral("<= ")) + QString::number(ratio, 'g', 3);
}

// The bound itself meets the goal in both directions.
bool Goal::metBy(double r) const { return kind == AtLeast ? r >= ratio : r <= ratio; }

// Rows are only ever appended, so a returned index stays valid for the life of the harness.
int Harness::add(const QString& figure, const QString& reference, Unit unit, Goal goal) {
  m_rows.push_back({figure, reference, unit, goal, {}, {}});
  return static_cast<int>(m_rows.size() - 1);
}

// The row must be an index from add(); it is not checked. Both vectors grow together, which
// lines() relies on when it pairs them by position.
void Harness::record(int row, double figure, double reference) {
  Row& r = m_rows[static_cast<std::size_t>(row)];
  r.figures.push_back(figure);
  r.references.push_back(reference);
}

int Harness::measuredRows() const {
  return static_cast<int>(
      std::count_if(m_rows.begin(), m_rows.end(), [](const Row& r) { return !r.figures.empty(); }));
}

// Storing the first result in a local fixes the order of the two calls. Only that order changes
// with the repetition; the returned pair keeps the figure in front.
std::pair<double, double> Harness::interleaved(int repetition, const std::function<double()>& figure,
                                               const std::function<double()>& reference) {
  if (repetition % 2 == 0) {
    const double f = figure();
    return {f, reference()};
  }
  const double r = reference();
  return {figure(), r};
}

double Harness::seconds(const std::function<void()>& work) {
  QElapsedTimer timer;
  timer.start();
  work();
  return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

// The unit prefix is chosen before rounding: 0.0333 s prints as 33.30 ms, and 1500 rows/s as 1.5 k
// rows/s.
QString Harness::format(double value, Unit unit) {
  switch (unit) {
    case Unit::RowsPerSecond:
      return value >= 1e6 ? QStringLiteral("%1 M rows/s").arg(value / 1e6, 0, 'f', 2)
                          : QStringLiteral("%1 k rows/s").arg(value / 1e3, 0, 'f', 1);
    case Unit::Seconds:
      if (value >= 1) return QStringLiteral("%1 s").arg(value, 0, 'f', 2);
      if (value >= 1e-3) return QStringLiteral("%1 ms").arg(value * 1e3, 0, 'f', 2);
      return QStringLiteral("%1 us").arg(value * 1e6, 0, 'f', 2);
    case Unit::BytesPerRow:
      return QStringLiteral("%1 B/row").arg(value, 0, 'f', 1);
    case Unit::Bytes:
      return QStringLiteral("%1 MiB").arg(value / (1024.0 * 1024.0), 0, 'f', 1);
    case Unit::Count:
      return QString::number(value, 'f', 0);
  }
  return {};
}

// Figures {1, 4, 9} against references {1, 1, 9} give ratios {1, 4, 1}: the ratio is 1.00 and the
// spread 1.00-4.00, although the printed medians are 4 and 1. With three repetitions the verdict
// is "-".
std::vector<Harness::Line> Harness::lines() const {
  std::vector<Line> out;
  for (const Row& r : m_rows) {
    // Skipping unmeasured rows also guarantees that ratios is not empty, so low and high below can
    // be dereferenced.
    if (r.figures.empty()) continue;
    std::vector<double> ratios;
    for (std::size_t i = 0; i < r.figures.size(); ++i) {
      // A reference of 0 yields a ratio of 0 instead of a division by zero.
      ratios.push_back(r.references[i] > 0 ? r.figures[i] / r.references[i] : 0);
    }
    const double ratio = median(ratios);
    const auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
    const bool judged = static_cast<int>(ratios.size()) >= kJudgedRepetitions;
    // The verdict uses the unrounded ratio: 1.104 against a goal of 1.1 prints as 1.10 and still
    // says NO.
    out.push_back({QStringLiteral("%1: %2").arg(r.figure, format(median(r.figures), r.unit)),
                   QStringLiteral("%1: %2").arg(r.reference, format(median(r.references), r.unit)),
                   QString::number(ratio, 'f', 2),
                   QStringLiteral("%1-%2").arg(*low, 0, 'f', 2).arg(*high, 0, 'f', 2), r.goal.text(),
                   !judged               ? QStringLiteral("-")
                   : r.goal.metBy(ratio) ? QStringLiteral("yes")
                                         : QStringLiteral("NO")});
  }
  return out;
}

void Harness::printTable(QTextStream& out) const {
  const std::vector<Line> all = lines();
  const QString header[] = {QStringLiteral("figure"), QStringLiteral("reference"), QStringLiteral("ratio"),
                            QStringLiteral("spread"), QStringLiteral("goal")};
  qsizetype w[5];
  // Widths start from the headers, so a table without rows still lines up. The "met" column comes
  // last and needs no width.
  for (int i = 0; i < 5; ++i) w[i] = header[i].size();
  for (const Line& l : all) {
    w[0] = std::max(w[0], l.figure.size());
    w[1] = std::max(w[1], l.reference.size());
    w[2] = std::max(w[2], l.ratio.size());
    w[3] = std::max(w[3], l.spread.size());
    w[4] = std::max(w[4], l.goal.size());
  }
  auto line = [&](const QString& a, const QString& b, const QString& c, const QString& d, const QString& e,
                  const QString& f) {
    out << a.leftJustified(w[0]) << "  " << b.leftJustified(w[1]) << "  " << c.rightJustified(w[2]) << "  "
        << d.rightJustified(w[3]) << "  " << e.leftJustified(w[4]) << "  " << f << '\n';
  };
  out << QStringLiteral(
             "%1 repetitions, figure and reference interleaved; figure and reference: medians; ratio: median "
             "of the per-repetition ratios, spread: their min-max\n")
             .arg(m_repetitions);
  if (m_repetitions < kJudgedRepetitions) {
    out << QStringLiteral("Fewer than %1 repetitions: no goal is judged.\n").arg(kJudgedRepetitions);
  }
  line(header[0], header[1], header[2], header[3], header[4], QStringLiteral("met"));
  for (const Line& l : all) line(l.figure, l.reference, l.ratio, l.spread, l.goal, l.met);
  out.flush();
}

// Cells are written unescaped, so figure and reference texts must not contain a | character.
void Harness::printMarkdown(QTextStream& out) const {
  out << "| figure | reference | ratio | spread | goal | met |\n|---|---|---:|---:|---|---|\n";
  for (const Line& l : lines()) {
    out << "| " << l.figure << " | " << l.reference << " | " << l.ratio << " | " << l.spread << " | "
        << l.goal << " | " << l.met << " |\n";
  }
  out.flush();
}

}  // namespace bench

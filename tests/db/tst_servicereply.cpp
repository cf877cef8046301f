/*
 * Builds service manager replies byte by byte and checks what parseServiceReply makes of them. The
 * helpers bytes() and item() assemble a reply, and parse() hands it over in a buffer of its own.
 * Good replies are compared field by field with the expected ServiceReply, and broken ones must
 * end in a ServiceReplyError. The last test checks that reading stops at the end item.
 */
#include <ibase.h>
#include <QtTest>

#include "db/servicereply.h"

using db::parseServiceReply;
using db::ServiceReply;

// Answers of a server's service manager as a broken or hostile server could
// send them, read in a buffer of exactly their size: every length they claim
// is checked against what really came.
class TestServiceReply : public QObject {
  Q_OBJECT

 private slots:
  void wellFormedRepliesAreRead_data();
  void wellFormedRepliesAreRead();
  void brokenRepliesAreRefused_data();
  void brokenRepliesAreRefused();
  void aReplyIsReadOnlyUpToItsEnd();
};

namespace {

// Takes ints so that values above 127, such as 0xff, can be listed without a cast at each call.
QByteArray bytes(std::initializer_list<int> values) {
  QByteArray out;
  for (const int v : values) out.append(static_cast<char>(v));
  return out;
}

// An item is its tag, a two-byte length with the low byte first, then the text. 32000 bytes,
// 0x7D00, give the length bytes 0x00 0x7D. Two bytes limit the text to 65535.
QByteArray item(int tag, const QByteArray& text) {
  return bytes({tag, static_cast<int>(text.size() & 0xff), static_cast<int>(text.size() >> 8)}) + text;
}

ServiceReply parse(const QByteArray& reply) {
  // A heap copy of exactly the reply's size, so that a read past it shows.
  std::vector<unsigned char> buffer(reply.begin(), reply.end());
  return parseServiceReply(buffer.data(), buffer.size());
}

}  // namespace

void TestServiceReply::wellFormedRepliesAreRead_data() {
  QTest::addColumn<QByteArray>("reply");
  QTest::addColumn<QByteArrayList>("lines");
  QTest::addColumn<QByteArray>("data");
  QTest::addColumn<unsigned>("stdinWanted");
  QTest::addColumn<bool>("truncated");
  QTest::addColumn<bool>("waiting");
  const QByteArray end = bytes({isc_info_end});
  QTest::newRow("a line") << item(isc_info_svc_line, "gbak: restoring table ADRESS") + end
                          << QByteArrayList{"gbak: restoring table ADRESS"} << QByteArray() << 0u << false
                          << false;
  // An empty line is still reported as one line, which sets the end of the output apart from a
  // reply without lines.
  QTest::newRow("the output has ended") << item(isc_info_svc_line, {}) + end << QByteArrayList{QByteArray()}
                                        << QByteArray() << 0u << false << false;
  // The size is given because the data starts with a zero byte, at which a plain C string would
  // end.
  QTest::newRow("backup data") << item(isc_info_svc_to_eof, QByteArray("\x00\x01\x02", 3)) + end
                               << QByteArrayList{} << QByteArray("\x00\x01\x02", 3) << 0u << false << false;
  // The wanted size is four bytes, low byte first, with no length before it: 0x30 + 0x75 * 256 =
  // 30000.
  QTest::newRow("the server wants 30,000 bytes")
      << item(isc_info_svc_line, "line") + bytes({isc_info_svc_stdin, 0x30, 0x75, 0, 0}) + end
      << QByteArrayList{"line"} << QByteArray() << 30000u << false << false;
  QTest::newRow("nothing yet") << bytes({isc_info_svc_timeout, isc_info_data_not_ready, isc_info_end})
                               << QByteArrayList{} << QByteArray() << 0u << false << true;
  // A truncation item closes the reply in place of the end item. The data before it is kept, and
  // the 0xff bytes behind it must not be taken for items.
  QTest::newRow("the rest comes next time")
      << item(isc_info_svc_to_eof, "ab") + bytes({isc_info_truncated, 0xff, 0xff, 0xff}) << QByteArrayList{}
      << QByteArray("ab") << 0u << true << false;
  QTest::newRow("a line of 32,000 bytes")
      << item(isc_info_svc_line, QByteArray(32000, 'x')) + end << QByteArrayList{QByteArray(32000, 'x')}
      << QByteArray() << 0u << false << false;
}

void TestServiceReply::wellFormedRepliesAreRead() {
  QFETCH(QByteArray, reply);
  QFETCH(QByteArrayList, lines);
  QFETCH(QByteArray, data);
  QFETCH(unsigned, stdinWanted);
  QFETCH(bool, truncated);
  QFETCH(bool, waiting);
  const ServiceReply got = parse(reply);
  QCOMPARE(QByteArrayList(got.lines.begin(), got.lines.end()), lines);
  QCOMPARE(got.data, data);
  QCOMPARE(got.stdinWanted, stdinWanted);
  QCOMPARE(got.truncated, truncated);
  QCOMPARE(got.waiting, waiting);
}

void TestServiceReply::brokenRepliesAreRefused_data() {
  QTest::addColumn<QByteArray>("reply");
  QTest::newRow("empty") << QByteArray();
  QTest::newRow("no end item") << item(isc_info_svc_line, "a line");
  // Claims 0xffff, or 65535 bytes, where only six follow.
  QTest::newRow("a line longer than the reply")
      << bytes({isc_info_svc_line, 0xff, 0xff}) + QByteArray("short") + bytes({isc_info_end});
  // Length 6 takes in the five letters and the end item. It fits the buffer exactly, so the fault
  // shows only in the end item then being absent.
  QTest::newRow("a line that swallows the end item")
      << bytes({isc_info_svc_line, 6, 0}) + QByteArray("short") + bytes({isc_info_end});
  // Claims 0x8000, or 32768 bytes, a length that would turn negative in a signed 16-bit number.
  QTest::newRow("data longer than the reply")
      << bytes({isc_info_svc_to_eof, 0x00, 0x80}) + QByteArray(100, 'd') + bytes({isc_info_end});
  QTest::newRow("a length cut in half") << bytes({isc_info_svc_line, 5});
  // Two of the four size bytes are there.
  QTest::newRow("a wanted size cut short") << bytes({isc_info_svc_stdin, 1, 2});
  QTest::newRow("an unknown item") << bytes({99, isc_info_end});
}

void TestServiceReply::brokenRepliesAreRefused() {
  QFETCH(QByteArray, reply);
  QVERIFY_THROWS_EXCEPTION(db::ServiceReplyError, parse(reply));
}

// The item behind the end is well formed, so a parser that read on would take it in instead of
// failing.
void TestServiceReply::aReplyIsReadOnlyUpToItsEnd() {
  // What follows the end item is whatever the buffer held before; none of it
  // belongs to the reply.
  const ServiceReply got = parse(item(isc_info_svc_to_eof, "abc") + bytes({isc_info_end}) +
                                 item(isc_info_svc_to_eof, "stale bytes of an earlier answer"));
  QCOMPARE(got.data, QByteArray("abc"));
}

QTEST_GUILESS_MAIN(TestServiceReply)
#include "tst_servicereply.moc"

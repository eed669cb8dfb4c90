#include "xml/XMLParse.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <xercesc/dom/DOM.hpp>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include "GantriTestDir.h"
#include "tessel/String.h"

namespace {

namespace fs = std::filesystem;
using Qelvex::MakeXMLParser;
using Qelvex::ParseXMLFile;

class XMLParseTest : public GantriTestDir {
 protected:
  // The document's whole text content as UTF-8.
  static std::string Text(xercesc::DOMDocument* doc) {
    const XMLCh* text = doc->getDocumentElement()->getTextContent();
    return tessel::utility::UTF16to8(text ? std::u16string(text) : std::u16string());
  }

  static bool HasEntityReferenceNode(const xercesc::DOMNode* node) {
    for (const xercesc::DOMNode* c = node->getFirstChild(); c; c = c->getNextSibling()) {
      if (c->getNodeType() == xercesc::DOMNode::ENTITY_REFERENCE_NODE || HasEntityReferenceNode(c)) return true;
    }
    return false;
  }
};

TEST_F(XMLParseTest, FailuresAnswerFalseAndLeaveTheDocumentAlone) {
  struct Case {
    const char* what;
    std::u16string path;
  } cases[] = {
      {"missing file", tessel::utility::UTF8to16((mDir / "none.xml").string())},
      {"empty file", Write("empty.xml", "")},
      {"unclosed element", Write("bad.xml", "<a><b></a>")},
      {"text only", Write("text.xml", "hello")},
      {"truncated", Write("cut.xml", "<Contents><Material uri=\"./CL")},
      {"folder", tessel::utility::UTF8to16(mDir.string())},
      {"empty path", u""},
  };
  for (const auto& c : cases) {
    auto parser = MakeXMLParser();
    ASSERT_TRUE(parser);
    auto* sentinel = reinterpret_cast<xercesc::DOMDocument*>(0x1234);
    xercesc::DOMDocument* doc = sentinel;
    EXPECT_FALSE(ParseXMLFile(*parser, c.path.c_str(), doc)) << c.what;
    EXPECT_EQ(doc, sentinel) << c.what;
  }
}

TEST_F(XMLParseTest, PipesAreNotOpened) {
  const std::string fifo = (mDir / "MEDIAPRO.XML").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A reader blocked on the pipe is seen by a writer's non-blocking open,
  // which then also releases it.
  std::atomic<bool> stop{false}, readerSeen{false};
  std::thread watchdog([&] {
    while (!stop) {
      const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) {
        readerSeen = true;
        ::close(fd);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  auto parser = MakeXMLParser();
  xercesc::DOMDocument* doc = nullptr;
  EXPECT_FALSE(ParseXMLFile(*parser, tessel::utility::UTF8to16(fifo).c_str(), doc));
  stop = true;
  watchdog.join();
  EXPECT_FALSE(readerSeen);
}

TEST_F(XMLParseTest, InternalEntitiesExpandAsPlainText) {
  const auto path = Write("entity.xml",
                          "<!DOCTYPE a [<!ENTITY who \"camera one\">]>"
                          "<a>shot by &who;, &amp; &#65;</a>");
  auto parser = MakeXMLParser();
  xercesc::DOMDocument* doc = nullptr;
  ASSERT_TRUE(ParseXMLFile(*parser, path.c_str(), doc));
  EXPECT_EQ(Text(doc), "shot by camera one, & A");
  EXPECT_FALSE(HasEntityReferenceNode(doc->getDocumentElement()));
}

TEST_F(XMLParseTest, ValidityErrorsDoNotFailTheParse) {
  const auto path = Write("invalid.xml",
                          "<!DOCTYPE a [<!ELEMENT a (b)><!ELEMENT b EMPTY>]>"
                          "<a><c x=\"1\"/><d/></a>");
  auto parser = MakeXMLParser();
  xercesc::DOMDocument* doc = nullptr;
  ASSERT_TRUE(ParseXMLFile(*parser, path.c_str(), doc));
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(std::u16string(doc->getDocumentElement()->getTagName()), u"a");
}

TEST_F(XMLParseTest, ExternalDtdAndEntitiesAreNeverRead) {
  Write("secret.txt", "LEAKED");
  Write("outer.dtd", "<!ENTITY fromdtd \"LEAKED\">");
  const std::string secret = (mDir / "secret.txt").string();
  const std::string dtd = (mDir / "outer.dtd").string();
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"general entity by absolute path", "<!DOCTYPE a [<!ENTITY s SYSTEM \"" + secret + "\">]><a>x&s;y</a>"},
      {"general entity by file url", "<!DOCTYPE a [<!ENTITY s SYSTEM \"file://" + secret + "\">]><a>x&s;y</a>"},
      {"general entity by relative path", "<!DOCTYPE a [<!ENTITY s SYSTEM \"secret.txt\">]><a>x&s;y</a>"},
      {"parameter entity", "<!DOCTYPE a [<!ENTITY % p SYSTEM \"outer.dtd\"> %p;]><a>x&fromdtd;y</a>"},
      {"external subset", "<!DOCTYPE a SYSTEM \"" + dtd + "\"><a>x&fromdtd;y</a>"},
  };
  for (const auto& c : cases) {
    const auto path = Write("doc.xml", c.text);
    auto parser = MakeXMLParser();
    xercesc::DOMDocument* doc = nullptr;
    // Whether the document then parses is immaterial; nothing may come in.
    if (ParseXMLFile(*parser, path.c_str(), doc)) {
      EXPECT_EQ(Text(doc).find("LEAKED"), std::string::npos) << c.what;
    }
  }
}

TEST_F(XMLParseTest, ExternalDtdOnTheNetworkIsNotFetched) {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  socklen_t len = sizeof addr;
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/x.dtd";
  const auto path = Write("net.xml", "<!DOCTYPE a SYSTEM \"" + url + "\"><a>ok</a>");

  auto parsed = std::async(std::launch::async, [&] {
    auto parser = MakeXMLParser();
    xercesc::DOMDocument* doc = nullptr;
    return ParseXMLFile(*parser, path.c_str(), doc);
  });
  // Accept (and drop) any connection so that a parser that does connect
  // fails instead of hanging the test.
  bool connected = false;
  while (parsed.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
    pollfd p{listener, POLLIN, 0};
    if (::poll(&p, 1, 50) > 0) {
      const int conn = ::accept(listener, nullptr, nullptr);
      if (conn >= 0) {
        connected = true;
        ::close(conn);
      }
    }
  }
  ::close(listener);
  EXPECT_FALSE(connected);
  EXPECT_TRUE(parsed.get());
}

TEST_F(XMLParseTest, BillionLaughsFailsInsteadOfExpanding) {
  std::string dtd = "<!DOCTYPE lolz [<!ENTITY lol0 \"lol\">";
  for (int i = 1; i <= 9; ++i) {
    dtd += "<!ENTITY lol" + std::to_string(i) + " \"";
    for (int j = 0; j < 10; ++j) dtd += "&lol" + std::to_string(i - 1) + ";";
    dtd += "\">";
  }
  const auto path = Write("lol.xml", dtd + "]><lolz>&lol9;</lolz>");
  auto parser = MakeXMLParser();
  xercesc::DOMDocument* doc = nullptr;
  EXPECT_FALSE(ParseXMLFile(*parser, path.c_str(), doc));
  EXPECT_EQ(doc, nullptr);
}

TEST_F(XMLParseTest, HugeExpansionOfFewEntitiesFails) {
  // A few kilobytes that would expand to hundreds of megabytes of text while
  // using few expansions.
  const std::string big(40000, 'x');
  std::string body;
  for (int i = 0; i < 9000; ++i) body += "&e;";
  const auto path = Write("quadratic.xml", "<!DOCTYPE a [<!ENTITY e \"" + big + "\">]><a>" + body + "</a>");
  auto parser = MakeXMLParser();
  xercesc::DOMDocument* doc = nullptr;
  EXPECT_FALSE(ParseXMLFile(*parser, path.c_str(), doc));
  EXPECT_EQ(doc, nullptr);
  // The limit is per parser: the next document parses as usual.
  const auto good = Write("good.xml", "<a>fine</a>");
  auto next = MakeXMLParser();
  EXPECT_TRUE(ParseXMLFile(*next, good.c_str(), doc));
}

TEST_F(XMLParseTest, ModestEntityUseStaysWithinTheLimit) {
  std::string body;
  for (int i = 0; i < 500; ++i) body += "&e;";
  const auto path = Write("many.xml", "<!DOCTYPE a [<!ENTITY e \"z\">]><a>" + body + "</a>");
  auto parser = MakeXMLParser();
  xercesc::DOMDocument* doc = nullptr;
  ASSERT_TRUE(ParseXMLFile(*parser, path.c_str(), doc));
  EXPECT_EQ(Text(doc), std::string(500, 'z'));
}

// Elements nested depth deep, the innermost one holding inner.
std::string Nested(std::size_t depth, const std::string& inner = "") {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += "<a>";
  text += inner;
  for (std::size_t i = 0; i < depth; ++i) text += "</a>";
  return text;
}

std::string Repeat(const std::string& piece, std::size_t count) {
  std::string text;
  text.reserve(piece.size() * count);
  for (std::size_t i = 0; i < count; ++i) text += piece;
  return text;
}

TEST_F(XMLParseTest, NestingDeeperThanTheLimitFails) {
  using Qelvex::kXMLNestingLimit;
  const std::size_t limit = kXMLNestingLimit;
  const struct {
    const char* what;
    std::string text;
    bool parses;
  } cases[] = {
      {"at the limit", Nested(limit), true},
      {"empty element at the limit", Nested(limit - 1, "<b/>"), true},
      // Siblings close as they open: thousands of them do not add up.
      {"many empty siblings just under the limit", Nested(limit - 1, Repeat("<b/>", 5000)), true},
      {"many closed siblings just under the limit", Nested(limit - 1, Repeat("<b>x</b>", 5000)), true},
      {"one level deeper", Nested(limit + 1), false},
      {"empty element one level deeper", Nested(limit, "<b/>"), false},
      {"deeper after siblings", "<r>" + Repeat("<b/>", 1000) + Nested(limit) + "</r>", false},
      // Markup from an entity nests like any other.
      {"deeper through an entity",
       "<!DOCTYPE a [<!ENTITY deep \"" + Nested(limit / 2) + "\">]>" + Nested(limit - limit / 2 + 1, "&deep;"),
       false},
      {"far deeper, the crash of a deep walk", Nested(300000), false},
  };
  for (const auto& c : cases) {
    const auto path = Write("nested.xml", c.text);
    auto parser = MakeXMLParser();
    xercesc::DOMDocument* doc = nullptr;
    EXPECT_EQ(ParseXMLFile(*parser, path.c_str(), doc), c.parses) << c.what;
    EXPECT_EQ(doc != nullptr, c.parses) << c.what;
    if (doc) {
      // The library's recursive tree walks are safe on what is accepted.
      EXPECT_NE(doc->importNode(doc->getDocumentElement(), true), nullptr) << c.what;
    }
  }
  // A refusal leaves the parser fit for the next document.
  auto parser = MakeXMLParser();
  xercesc::DOMDocument* doc = nullptr;
  EXPECT_FALSE(ParseXMLFile(*parser, Write("deep.xml", Nested(limit + 1)).c_str(), doc));
  EXPECT_TRUE(ParseXMLFile(*parser, Write("fine.xml", Nested(limit)).c_str(), doc));
}

TEST_F(XMLParseTest, PathsOutsideAsciiAreRead) {
  const auto path = Write("Caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC.xml", "<a>ok</a>");
  auto parser = MakeXMLParser();
  xercesc::DOMDocument* doc = nullptr;
  ASSERT_TRUE(ParseXMLFile(*parser, path.c_str(), doc));
  EXPECT_EQ(Text(doc), "ok");
}

TEST_F(XMLParseTest, OneParserReadsSeveralFilesInTurn) {
  const auto good = Write("good.xml", "<a>1</a>");
  const auto bad = Write("bad.xml", "<a>");
  auto parser = MakeXMLParser();
  xercesc::DOMDocument* doc = nullptr;
  ASSERT_TRUE(ParseXMLFile(*parser, good.c_str(), doc));
  xercesc::DOMDocument* kept = doc;
  EXPECT_FALSE(ParseXMLFile(*parser, bad.c_str(), doc));
  EXPECT_EQ(doc, kept);
  EXPECT_TRUE(ParseXMLFile(*parser, good.c_str(), doc));
}

}  // namespace

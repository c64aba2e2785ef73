// The text work of the cloud requests, without a server: the form encoding,
// the error records, the service address, the token, the upload body and its
// report, and the searches that read tenants and operations.
#include "csvcloud/CsvTestSupport.h"

#include "core/MessageBoxHandler.h"
#include "core/MessageBoxPresenter.h"
#include "core/Services.h"
#include "csvcloud/CloudError.h"
#include "csvcloud/CloudOperations.h"
#include "csvcloud/CloudSignIn.h"
#include "csvcloud/CsvUpload.h"
#include "csvcloud/FormUrlEncoder.h"
#include "platform/RaisedError.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace limsbridge;
using namespace limsbridge::testing;

namespace {

// Only ASCII letters and digits pass, and a space becomes '+'. Every other character becomes one
// percent-encoded byte, even '.', '-', '_', '~' and '@'. In the cases, é gives %E9 and € gives
// %80, while a character with no single-byte form gives %3F, the question mark.
TEST(FormEncoding, KeepsLettersAndDigitsOnly) {
    const std::pair<QString, QString> cases[] = {
        {"a b", "a+b"},
        {"x&y=z", "x%26y%3Dz"},
        {"Ab9", "Ab9"},
        {"1.5", "1%2E5"},
        {"", ""},
        {"-_~@", "%2D%5F%7E%40"},
        {QString::fromUtf8("\u00e9\u20ac"), "%E9%80"},
        {QString::fromUtf8("\u4e00"), "%3F"},
    };
    for (const auto& [input, output] : cases)
        EXPECT_EQ(FormUrlEncoder::Encode(input), output) << input.toStdString();
    // EncodeAttribute encodes only the value; the name, blank included, is written as given.
    EXPECT_EQ(FormUrlEncoder::EncodeAttribute("user name", "a b"), "user name=a+b");
}

// The six fields always come in this order, and only their values are encoded, for example
// "sec-ret" becomes "sec%2Dret".
TEST(FormEncoding, TheTokenBodyHasItsSixFieldsInOrder) {
    EXPECT_EQ(AccessTokenBody("id", "sec-ret", "u@x", "p a&ss", "password", "Scope"),
              "client_id=id&client_secret=sec%2Dret&username=u%40x&password=p+a%26ss&grant_type=password&"
              "scope=Scope");
}

TEST(ErrorRecords, AreReadMemberByMemberWithTheWholeTextWhereAPieceFails) {
    struct Case {
        QString text;
        QStringList records;
    };
    // Text that is not a record list gives one record with an empty code and the whole text, and
    // "" gives a single "=" record. An unquoted number value is read as "0". A piece that breaks
    // the quote rule yields its partial record plus one holding the whole text.
    const Case cases[] = {
        {R"([{"errorCode":"E42","message":"No such user"}])", {"errorCode=E42", "message=No such user"}},
        {"plain failure", {"=plain failure"}},
        {"", {"="}},
        {R"([{"code":400}])", {"code=0"}},
        // The last character of a piece is taken for the closing quote.
        {R"([{"a":"x, y"}])", {"a=", R"(={"a":"x, y"})"}},
    };
    for (const Case& c : cases) {
        QStringList records;
        for (const CloudError& error : CloudError::ParseText(c.text))
            records << error.Code + "=" + error.Description;
        EXPECT_EQ(records, c.records) << c.text.toStdString();
    }
}

// The scheme is kept and the host's part before the first hyphen is replaced: portal-eu becomes
// api-eu, and a-b-c becomes api-b-c, port included. With no hyphen, RaisedError number 5 is
// thrown.
TEST(ServiceAddress, TakesEverythingFromTheFirstHyphen) {
    EXPECT_EQ(BuildServiceUrl("https://portal-eu.cloud.test", "api"), "https://api-eu.cloud.test");
    EXPECT_EQ(BuildServiceUrl("https://a-b-c.test:8443", "api"), "https://api-b-c.test:8443");
    try {
        BuildServiceUrl("https://portal.cloud.test", "api");
        FAIL() << "no error raised";
    } catch (const RaisedError& error) {
        EXPECT_EQ(error.number(), 5);
    }
}

// Blanks around the colon and the quotes are dropped. A text without the member gives "".
TEST(AccessToken, IsTheFirstMembersValueWithoutQuotesOrBlanks) {
    EXPECT_EQ(ExtractAccessToken(R"({"access_token" : "abc.def" ,"expires_in":3600})"), "abc.def");
    EXPECT_EQ(ExtractAccessToken("{}"), "");
}

// The summary follows report order, MatchedTags before ImportedRecords, and leaves out
// Import:Other. The name is the second colon-separated piece of the key, so "a:b:ImportedRecords"
// gives "b". An item without a value gives an empty name and an empty value.
TEST(UploadReport, NamesImportedRecordsAndMatchedTagsInReportOrder) {
    const QString report =
        R"({"id":"R-1","keyValues":{"items":[{"key":"Import:MatchedTags","value":"2","unit":"tags"},)"
        R"({"key":"Import:Other","value":"9"},{"key":"Import:ImportedRecords","value":"3","unit":"rows"}]},"x":1})";
    EXPECT_EQ(SummarizeUploadResponse(report), "MatchedTags=2\r\nImportedRecords=3\r\n");
    EXPECT_EQ(SummarizeUploadResponse(R"({"status":"done"})"), "");
    EXPECT_EQ(SummarizeUploadResponse(""), "");
    QString name;
    QString value;
    ParseUploadItem(R"("key":"a:b:ImportedRecords","value":"3")", name, value);
    EXPECT_EQ(name + "=" + value, "b=3");
    ParseUploadItem(R"("key":"x")", name, value);
    EXPECT_EQ(name + "=" + value, "=");
}

// The header line is not counted: four lines give 3 rows, and an empty file gives -1. A missing
// file throws RaisedError instead of returning.
TEST(UploadBody, IsTheMultipartFormAroundTheFilesOwnBytes) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/results.csv";
    const QByteArray content = "\"StartTime\"\r\n\"a\xfc\x80\x81\"\r\n\"b\"\r\n\"c\"\r\n";
    writeBytes(path, content);
    const UploadFile file = ReadFileForUpload(path);
    EXPECT_EQ(file.name, "results.csv");
    EXPECT_EQ(file.rowCount, 3);
    EXPECT_EQ(UploadFileRequest::MultipartBody(file),
              "--6cab69a0-c4df-0423-76a8-bdf2dd05e961\r\n"
              "Content-Disposition: form-data; name=\"file\"; filename=\"results.csv\"\r\n"
              "Content-Type: text/csv\r\n\r\n" +
                  content + "\r\n--6cab69a0-c4df-0423-76a8-bdf2dd05e961--\r\n");
    writeBytes(path, "");
    EXPECT_EQ(ReadFileForUpload(path).rowCount, -1);
    EXPECT_THROW(ReadFileForUpload(dir.path() + "/missing.csv"), RaisedError);
}

// A quoted value normally stops at its first colon, so "a:b" gives "a". The timeStamp field keeps
// the whole timestamp with its colons, and cellDatas takes its last piece. A text without a colon
// gives two empty strings.
TEST(FieldSplitter, ReadsEachKindOfField) {
    const std::array<std::array<QString, 3>, 6> cases{{
        {R"("name" : "Plant A")", "name", "Plant A"},
        {R"("categoryId":1)", "categoryId", "1"},
        {R"("name":"a:b")", "name", "a"},
        {R"("timeStamp":"at":"2024-03-05T07:05:00")", "timeStamp", "2024-03-05T07:05:00"},
        {R"("cellDatas":"x":"y")", "cellDatas", "y"},
        {"no colon", "", ""},
    }};
    for (const auto& c : cases) {
        QString field;
        QString value;
        ParseFieldValCSV(c[0], field, value);
        EXPECT_EQ(field, c[1]) << c[0].toStdString();
        EXPECT_EQ(value, c[2]) << c[0].toStdString();
    }
}

// The tenant id is trimmed of blanks, and a later "tenants" entry is ignored. An answer with no
// tenants leaves the earlier id in place.
TEST(Operations, TheTenantIsTheFirstIdAfterTheUsersFirstMention) {
    Services services;
    CloudOperationList list(services);
    list.ParseTenantId(R"({"a":"bob","tenants":[{"id":" T-1 ","n":1}],"b":"bob","tenants":[{"id":"T-2"}]})",
                       "bob");
    EXPECT_EQ(list.tenantId(), "T-1");
    list.ParseTenantId(R"({"user":"bob"})", "bob");
    EXPECT_EQ(list.tenantId(), "T-1");
}

// Top locations are the items with an empty parent. Only items whose parent is one of them are
// operations, so OP-3, under B, is dropped. OP-4 is also dropped, since its parent is the last
// field of its item.
TEST(Operations, AreTheItemsUnderATopLevelLocationInAnswerOrder) {
    const QString answer =
        R"({"items":[{"categoryId":1,"twinReferenceId":"A","name":"Site A","parentTwinReferenceId":"","z":0},)"
        R"({"categoryId":2,"twinReferenceId":"OP-1","name":"First","parentTwinReferenceId":"A","z":0},)"
        R"({"categoryId":2,"twinReferenceId":"OP-2","name":"Second","parentTwinReferenceId":"A","z":0},)"
        R"({"categoryId":2,"twinReferenceId":"OP-3","name":"Other","parentTwinReferenceId":"B","z":0},)"
        R"({"categoryId":2,"twinReferenceId":"OP-4","name":"Last","parentTwinReferenceId":"A"}],"searchOption":{}})";
    Services services;
    CloudOperationList list(services);
    list.CollectTopLocations(answer);
    list.CollectOperations(answer);
    EXPECT_EQ(list.topLocationIds(), QStringList{"A"});
    EXPECT_EQ(list.topLocationNames(), QStringList{"Site A"});
    EXPECT_EQ(list.operationNames(), QStringList({"First", "Second"}));
    EXPECT_EQ(list.operationIds(), QStringList({"OP-1", "OP-2"}));
    // A later answer without entries keeps the earlier list.
    list.CollectOperations("{}");
    EXPECT_EQ(list.operationNames(), QStringList({"First", "Second"}));
}

// A hyphenless address makes Load fail before any request. It shows one box with error 5.
TEST(Operations, AnAddressWithoutHyphenFailsTheLoadWithABox) {
    class Recorder : public MessageBoxPresenter {
    public:
        int show(const QString& prompt, int, const QString&, const QString&, int) override {
            boxes << prompt;
            return 1;
        }
        QStringList boxes;
    } recorder;
    InteractiveProcess process;
    process.process().msgBoxHandler().setSilentOperation(false);
    process.process().msgBoxHandler().setPresenter(&recorder);
    process.csv().CsvExpUrl = "https://portal.cloud.test";
    CloudOperationList list(process.services());
    EXPECT_FALSE(list.Load("user"));
    ASSERT_EQ(recorder.boxes.size(), 1);
    EXPECT_TRUE(recorder.boxes.first().startsWith("Unable to load Operations!\r\nError 5 - "));
}

// With no Load yet there is nothing to match, so the caller's id is kept.
TEST(Operations, BeforeALoadTheStoredIdStays) {
    Services services;
    CloudOperationList list(services);
    QString id = "KEPT";
    list.ResolveOperationId("Anything", id);
    EXPECT_EQ(id, "KEPT");
}

} // namespace

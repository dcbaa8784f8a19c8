// The one section scope over the XML store: each way in returns the cursor to the section it
// started in, when the body ends and when it raises; and the settings routines that enter
// sections leave them when a value raises in the middle of their work.
#include "core/base/Qiv.Exceptions.h"
#include "core/containers/Qiv.Interfaces.Options.h"
#include "core/persistence/Qiv.Classes.h"
#include "core/persistence/Qiv.GlobalOptions.Walkers.h"
#include "core/persistence/Qiv.SettingsRtti.h"
#include "core/xml/Qiv.XMLOptionsReaderWriter.h"

#include <QList>
#include <QUuid>
#include <gtest/gtest.h>

// An item with one published QUuid, so a stored text that is no GUID raises EConvertError while
// the item's section is being read.
class TScopeTestEntry : public TCollectionItem
{
  Q_OBJECT
  Q_PROPERTY(QUuid Id READ Id WRITE SetId)

public:
  Q_INVOKABLE TScopeTestEntry() = default;
  QUuid Id() const { return fId; }
  void SetId(const QUuid& pValue) { fId = pValue; }

private:
  QUuid fId;
};

// Entry has no WRITE accessor, so a reader cannot replace it and has to fill the object that the
// owner already holds. That object is made together with the owner and is never null.
class TScopeTestOwner : public TPublishedObject
{
  Q_OBJECT
  Q_PROPERTY(TScopeTestEntry* Entry READ Entry)

public:
  Q_INVOKABLE TScopeTestOwner() = default;
  TScopeTestEntry* Entry() const { return fEntry.get(); }

private:
  Ref<TScopeTestEntry> fEntry = Make<TScopeTestEntry>();
};

namespace {

// Start holds three children; A holds B.
const QString cDocument = QStringLiteral("<Root><Start><A><B><Leaf>1</Leaf></B></A><Second/><Third/></Start></Root>");

// Loads pXML and steps into pSection before the test begins. coNever keeps a mistyped name from
// creating the section, so it fails the expectation instead. The check is an EXPECT because
// gtest's ASSERT macros cannot be used in a function that returns a value.
Ref<TXMLOptionsReaderWriter> StoreAt(const QString& pXML, const QString& pSection)
{
  auto lStore = Make<TXMLOptionsReaderWriter>(QString(), QStringLiteral("Root"), false, false, 0, true);
  lStore->Assign(pXML);
  EXPECT_TRUE(lStore->MoveToChildSection(pSection, coNever));
  return lStore;
}

struct TScopeCase
{
  const char* Shape; // the kind of place that enters sections this way
  // A plain function pointer, so the lambdas in the table must not capture anything and get the
  // store as their argument.
  TSectionScope (*Enter)(IOptionsReaderWriter* pStore);
  // Tells whether the section was found or made, not whether the cursor moved: the case without a
  // name expects true while the cursor stays in Start. Where it is false, Inside must be Start.
  bool Entered;
  const char* Inside; // the current section right after entering
  int Siblings;       // MoveToNextSibling steps the body takes inside
};

// In the path with a missing step, A exists and Gone does not. Inside is Start there, so the step
// already taken into A has to be undone on entering, not only when the scope ends.
const TScopeCase cScopeCases[] = {
    {"a named section (an object's prefix)",
     [](IOptionsReaderWriter* s) { return TSectionScope(s, QStringLiteral("A"), coNever); }, true, "A", 0},
    {"no name (the caller's own section)", [](IOptionsReaderWriter* s) { return TSectionScope(s, QString(), coNever); },
     true, "Start", 0},
    {"a missing section on reading",
     [](IOptionsReaderWriter* s) { return TSectionScope(s, QStringLiteral("Gone"), coNever); }, false, "Start", 0},
    {"a section made on writing",
     [](IOptionsReaderWriter* s) { return TSectionScope(s, QStringLiteral("Made"), coIfNotExists); }, true, "Made", 0},
    {"an appended entry (collections, arrays, string lists)",
     [](IOptionsReaderWriter* s) { return TSectionScope(s, QStringLiteral("Item"), coAlways); }, true, "Item", 0},
    {"a walk over the children (collections, arrays, dictionaries)",
     [](IOptionsReaderWriter* s) { return TSectionScope::FirstChild(s); }, true, "A", 2},
    {"a path of sections (registered objects)",
     [](IOptionsReaderWriter* s) { return TSectionScope::Path(s, QStringLiteral("A\\B"), coNever); }, true, "B", 0},
    {"a path with a missing step",
     [](IOptionsReaderWriter* s) { return TSectionScope::Path(s, QStringLiteral("A\\Gone"), coNever); }, false, "Start",
     0},
    {"a move the caller made (the settings' own section)",
     [](IOptionsReaderWriter* s) {
       // The move runs first, as an argument, so the cursor is already in A when Adopt gets its
       // result. The scope then has to leave a section that it did not enter itself.
       return TSectionScope::Adopt(s, s->MoveToChildSection(QStringLiteral("A"), coNever));
     },
     true, "A", 0},
};

TEST(SectionScope, EveryWayInLeavesToTheStartingSectionWhetherTheBodyEndsOrRaises)
{
  // Each case runs twice, and each run loads a new store, because the coIfNotExists and coAlways
  // cases add sections to the document.
  for (const TScopeCase& lCase : cScopeCases)
    for (const bool lRaise : {false, true}) {
      SCOPED_TRACE(std::string(lCase.Shape) + (lRaise ? ", body raises" : ", body ends"));
      const auto lStore = StoreAt(cDocument, QStringLiteral("Start"));
      bool lRaised = false;
      try {
        // The scope is declared inside the try block, so it is destroyed before the checks below
        // on both routes: at the end of the block, or during unwinding before the handler runs.
        TSectionScope lScope = lCase.Enter(lStore.get());
        EXPECT_EQ(lScope.Entered(), lCase.Entered);
        EXPECT_EQ(lStore->ReadCurrentName(), QString::fromLatin1(lCase.Inside));
        // The walk goes from A to Second to Third, so the scope must also find its way back from a
        // sibling of the section it entered.
        for (int i = 0; i < lCase.Siblings; ++i)
          EXPECT_TRUE(lStore->MoveToNextSibling());
        if (lRaise)
          throw EConvertError(QStringLiteral("the body failed"));
      } catch (const EConvertError&) {
        lRaised = true;
      }
      EXPECT_EQ(lRaised, lRaise);
      EXPECT_EQ(lStore->ReadCurrentName(), QStringLiteral("Start"));
      // Really back: a value of Start's own child is found from here.
      EXPECT_TRUE(lStore->SectionExists(QStringLiteral("Second")));
    }
}

TEST(SectionScope, NestedScopesLeaveInTurnAndLeaveReturnsEarlyOnce)
{
  const auto lStore = StoreAt(cDocument, QStringLiteral("Start"));
  try {
    TSectionScope lOuter(lStore.get(), QStringLiteral("A"), coNever);
    TSectionScope lInner(lStore.get(), QStringLiteral("B"), coNever);
    EXPECT_EQ(lStore->ReadCurrentName(), QStringLiteral("B"));
    lInner.Leave();
    EXPECT_EQ(lStore->ReadCurrentName(), QStringLiteral("A"));
    // If this call moved up once more, the cursor would be in Start here, and the outer scope
    // would then end in Root.
    lInner.Leave(); // a second Leave, and the destructor after it, leave nothing more
    EXPECT_EQ(lStore->ReadCurrentName(), QStringLiteral("A"));
    // lOuter was not left by hand, so unwinding has to bring the cursor from A back to Start.
    throw EConvertError(QStringLiteral("the body failed"));
  } catch (const EConvertError&) {
  }
  EXPECT_EQ(lStore->ReadCurrentName(), QStringLiteral("Start"));
}

// One settings routine that enters sections itself, with content that makes it raise before it has
// finished.
struct TSiteCase
{
  const char* Site;
  const char* Content; // inside the section Start
  void (*Read)(IOptionsReaderWriter* pStore);
};

// A GUID that does not convert raises in the middle of each of these reads.
const TSiteCase cSiteCases[] = {
    {"array elements", "<Ids><Item>{6F9619FF-8B86-D011-B42D-00C04FC964FF}</Item><Item>bad</Item></Ids>",
     [](IOptionsReaderWriter* s) {
       // The variant starts with an empty list of the right type, and its metatype tells the
       // reader what the elements are. The first GUID converts, so the error comes at the second
       // element, after one entry has been read in full.
       QVariant lIds = QVariant::fromValue(QList<QUuid>());
       ReadRttiValue(s, lIds.metaType(), {}, lIds, nullptr, QStringLiteral("Ids"));
     }},
    {"collection items",
     "<Items><Item><Id>{6F9619FF-8B86-D011-B42D-00C04FC964FF}</Id></Item><Item><Id>bad</Id></Item></Items>",
     [](IOptionsReaderWriter* s) {
       // The collection gets the meta-object of its item class. The bad Id is in the second item,
       // so the read is inside both Items and an entry when it raises.
       const auto lItems = Make<TCollection>(&TScopeTestEntry::staticMetaObject);
       ReadObjectOptions(lItems.get(), s, QStringLiteral("Items"));
     }},
    {"an object read in place", "<Owner><Entry><Id>bad</Id></Entry></Owner>",
     [](IOptionsReaderWriter* s) { ReadObjectOptions(Make<TScopeTestOwner>().get(), s, QStringLiteral("Owner")); }},
};

TEST(SectionScope, SettingsReadsLeaveTheirSectionsWhenAValueRaises)
{
  for (const TSiteCase& lCase : cSiteCases) {
    SCOPED_TRACE(lCase.Site);
    // Next is added behind the content of each case as a direct child of Start. Finding it
    // afterwards shows that the cursor stands in Start itself.
    const auto lStore = StoreAt(QStringLiteral("<Root><Start>") + QString::fromLatin1(lCase.Content) +
                                    QStringLiteral("<Next/></Start></Root>"),
                                QStringLiteral("Start"));
    EXPECT_THROW(lCase.Read(lStore.get()), EConvertError);
    EXPECT_EQ(lStore->ReadCurrentName(), QStringLiteral("Start"));
    EXPECT_TRUE(lStore->SectionExists(QStringLiteral("Next")));
  }
}

} // namespace

#include "TestSectionScope.moc"

#include "core/composition/Qiv.ServiceLocator.h"

#include <gtest/gtest.h>

namespace {

class IGreeter : public virtual IInterface
{
public:
  virtual QString Greeting() const = 0;
};

class TPlainGreeter : public TInterfacedObject, public virtual IGreeter
{
public:
  QString Greeting() const override { return QStringLiteral("plain"); }
};

// Takes its text from the resolution's arguments.
class TArgumentGreeter : public TInterfacedObject, public virtual IGreeter
{
public:
  explicit TArgumentGreeter(const QVariantList& pArguments)
      : fText(pArguments.isEmpty() ? QStringLiteral("none") : pArguments.first().toString())
  {
  }
  QString Greeting() const override { return fText; }

private:
  QString fText;
};

class IUnregistered : public virtual IInterface
{
};

class TUnregistered : public TInterfacedObject, public virtual IUnregistered
{
};

class GlobalContainer : public ::testing::Test
{
protected:
  void SetUp() override { TQivGlobalContainer::Finalize(); }
  void TearDown() override { TQivGlobalContainer::Finalize(); }
};

TEST_F(GlobalContainer, ServiceNameIsTypeNameFollowedByKey)
{
  EXPECT_EQ(TQivGlobalContainer::TypeName<IGreeter>(), QStringLiteral("IGreeter"));
  EXPECT_EQ(TQivGlobalContainer::ServiceName(QStringLiteral("IExportMaster"), QStringLiteral("xml.zip")),
            QStringLiteral("IExportMasterxml.zip"));
  EXPECT_EQ(TQivGlobalContainer::ServiceName(QStringLiteral("IScanRoots"), {}), QStringLiteral("IScanRoots"));
}

TEST_F(GlobalContainer, ResolvesByKeyWithTheRegisteredLifetime)
{
  TQivGlobalContainer::RegisterType<IGreeter, TPlainGreeter>(QStringLiteral("csv"));
  TQivGlobalContainer::RegisterType<IGreeter, TArgumentGreeter>(QStringLiteral("xml.zip"));
  TQivGlobalContainer::RegisterType<IGreeter, TPlainGreeter>().AsSingleton();
  TQivGlobalContainer::Build();

  Ref<IGreeter> lFirst = TQivGlobalContainer::Resolve<IGreeter>(QStringLiteral("csv"));
  Ref<IGreeter> lSecond = TQivGlobalContainer::Resolve<IGreeter>(QStringLiteral("csv"));
  ASSERT_TRUE(lFirst && lSecond);
  EXPECT_NE(lFirst.get(), lSecond.get()); // transient

  EXPECT_EQ(TQivGlobalContainer::Resolve<IGreeter>(QStringLiteral("xml.zip"), {QStringLiteral("/home/me/a.xml.zip")})
                ->Greeting(),
            QStringLiteral("/home/me/a.xml.zip"));

  Ref<IGreeter> lDefault = TQivGlobalContainer::Resolve<IGreeter>();
  EXPECT_EQ(lDefault.get(), TQivGlobalContainer::Resolve<IGreeter>().get()); // singleton
  TQivGlobalContainer::ReleaseSingletonObject(lDefault.get());
  EXPECT_NE(lDefault.get(), TQivGlobalContainer::Resolve<IGreeter>().get());
}

TEST_F(GlobalContainer, KeysAreNotInterchangeable)
{
  TQivGlobalContainer::RegisterType<IGreeter, TPlainGreeter>(QStringLiteral("xml"));
  TQivGlobalContainer::Build();
  struct TCase
  {
    QString Key;
    QString Message;
  };
  const TCase cCases[] = {
      {QStringLiteral("xml.zip"), QStringLiteral("Service not found: IGreeterxml.zip")},
      {QStringLiteral("XML"), QStringLiteral("Service not found: IGreeterXML")},
      {{}, QStringLiteral("Service not found: IGreeter")}, // no default registration
  };
  for (const TCase& lCase : cCases) {
    try {
      TQivGlobalContainer::Resolve<IGreeter>(lCase.Key);
      ADD_FAILURE() << qPrintable(lCase.Key);
    } catch (const EResolveException& lError) {
      EXPECT_EQ(lError.Message(), lCase.Message);
    }
  }
}

TEST_F(GlobalContainer, PendingRegistrationsRequireABuild)
{
  TQivGlobalContainer::RegisterType<IGreeter, TPlainGreeter>(QStringLiteral("csv"));
  TQivGlobalContainer::Build();
  TQivGlobalContainer::RegisterType<IGreeter, TPlainGreeter>(QStringLiteral("txt"));
  try {
    TQivGlobalContainer::Resolve<IGreeter>(QStringLiteral("csv"));
    ADD_FAILURE() << "resolved with pending registrations";
  } catch (const EResolveException&) {
    ADD_FAILURE() << "wrong class";
  } catch (const EContainerException& lError) {
    EXPECT_EQ(lError.Message(), QStringLiteral("Container has changed registration information - Build required"));
  }
  TQivGlobalContainer::Build();
  EXPECT_TRUE(TQivGlobalContainer::Resolve<IGreeter>(QStringLiteral("txt")));
}

TEST_F(GlobalContainer, TryResolveAndFactories)
{
  Ref<IUnregistered> lMissing = Make<TUnregistered>(); // set to nil by the failed resolution
  EXPECT_FALSE(TQivGlobalContainer::TryResolve(lMissing));
  EXPECT_FALSE(lMissing);

  int lCalls = 0;
  TQivGlobalContainer::RegisterType<IGreeter, TPlainGreeter>().DelegateTo([&lCalls](const QVariantList&) {
    ++lCalls;
    return Ref<IInterface>(Make<TArgumentGreeter>(QVariantList{QStringLiteral("made")}));
  });
  TQivGlobalContainer::Build();
  Ref<IGreeter> lGreeter;
  ASSERT_TRUE(TQivGlobalContainer::TryResolve(lGreeter));
  EXPECT_EQ(lGreeter->Greeting(), QStringLiteral("made"));
  EXPECT_EQ(lCalls, 1);
}

} // namespace

/*
 * Holds file type groups, each a caption with masks and an icon, in an ordered list that can be
 * searched, edited, copied and stored as settings. An extension is resolved by asking the groups
 * in list order, so specific groups must stand before the catch-all "*". Each group finds its icon
 * through a process-wide icon source on first request and keeps the index until it is reset. The
 * built-in list is filled from a constant table by the same append routine that loading from
 * settings uses.
 */
#include "classification/Qiv.FileTypeGroups.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/containers/Qiv.Generics.Enumerators.h"
#include "core/persistence/Qiv.RTTIUtils.h"

QIV_REGISTER_INTERFACE_TYPE(IFileTypeGroups);

namespace {

class TNoFileTypeIcons : public TInterfacedObject, public virtual IFileTypeIconSource
{
public:
  int GetIndexFromPathByExt(const QString&) override { return 0; }
  int GetUnknownFileIconNumber() override { return 0; }
};

TInstallableService<IFileTypeIconSource, TNoFileTypeIcons>& IconSource()
{
  // Never destroyed: the module that installs a source takes it back from its own exit
  // handler, which may run after this one's.
  static auto& sService = *new TInstallableService<IFileTypeIconSource, TNoFileTypeIcons>;
  return sService;
}

// Section and value names of the stored form, shared by WriteProperties and ReadProperties.
// Changing one makes settings stored earlier lose that part on loading.
const QString cItem = QStringLiteral("Item");
const QString cCaption = QStringLiteral("Caption");
const QString cDescription = QStringLiteral("Description");
const QString cExtensionForIcon = QStringLiteral("ExtensionForIcon");
const QString cPatterns = QStringLiteral("Patterns");

} // namespace

void InstallFileTypeIconSource(Ref<IFileTypeIconSource> pSource)
{
  IconSource().Install(std::move(pSource));
}

Ref<IFileTypeIconSource> FileTypeIconSource()
{
  return IconSource().Get();
}

// ---- TFileTypeGroup -----------------------------------------------------------------------

TFileTypeGroup::TFileTypeGroup(const QString& pCaption, const QString& pPatterns, const QString& pDescription,
                               const QString& pExtensionForIcon)
    : fDescription(pDescription)
    , fExtensionForIcon(pExtensionForIcon)
    , fPatterns(std::make_unique<TPatterns>(pCaption, false))
{
  // The text may be empty: Assign and ReadProperties create a group that way and fill its mask
  // list afterwards.
  fPatterns->AssignFromString(pPatterns);
}

QString TFileTypeGroup::GetCaption()
{
  // The caption has no field of its own; it is the name of the mask list, so the two cannot drift
  // apart.
  return fPatterns->Name();
}

void TFileTypeGroup::SetCaption(const QString& pValue)
{
  fPatterns->SetName(pValue);
}

QString TFileTypeGroup::GetDescription()
{
  return fDescription;
}

void TFileTypeGroup::SetDescription(const QString& pValue)
{
  fDescription = pValue;
}

void TFileTypeGroup::ResetSystemIconIndex()
{
  // Needed after a new icon source is installed or the masks change, because a cached index of 0
  // or more is returned without asking the source again.
  fSystemIconIndex.store(-1);
}

bool TFileTypeGroup::IsFallbackGroup()
{
  // Recognises the catch-all by its "*" mask, not by caption or position, so a translated, renamed
  // or moved group is still found.
  return fPatterns->IndexOf(QStringLiteral("*")) >= 0;
}

// Answers from the cache when it can. Otherwise a set ExtensionForIcon alone decides; without one,
// the first mask with a registered icon wins, and the unknown-file icon is the last resort.
int TFileTypeGroup::GetSystemIconIndex()
{
  const int lCached = fSystemIconIndex.load();
  if (lCached >= 0)
    return lCached;
  const Ref<IFileTypeIconSource> lSource = IconSource().Get();
  int lIndex = -1;
  if (!fExtensionForIcon.isEmpty()) {
    // The answer is taken as it is, even 0; the masks are not tried. A negative answer is returned
    // but not cached in effect, since a negative value reads as "not determined" on the next call.
    lIndex = lSource->GetIndexFromPathByExt(fExtensionForIcon);
  } else {
    for (const QString& lMask : fPatterns->Items()) {
      const int lCandidate = lSource->GetIndexFromPathByExt(lMask);
      // Only a positive index counts, as 0 means nothing is registered. With answers 0, 0 and 7
      // for three masks, the third one decides and the index is 7.
      if (lCandidate > 0) {
        lIndex = lCandidate;
        break;
      }
    }
    if (lIndex < 0)
      lIndex = lSource->GetUnknownFileIconNumber();
  }
  // Two threads may fill the cache at once; both store the same value.
  fSystemIconIndex.store(lIndex);
  return lIndex;
}

QString TFileTypeGroup::GetExtensionForIcon()
{
  return fExtensionForIcon;
}

TPatterns* TFileTypeGroup::GetPatterns()
{
  // The group keeps ownership: the pointer is valid only as long as the group lives, and changes
  // made through it change the group itself.
  return fPatterns.get();
}

// ---- TFileTypeGroups ----------------------------------------------------------------------

Ref<IEnumerator<Ref<IFileTypeGroup>>> TFileTypeGroups::GetEnumerator()
{
  return Make<TDeletionSafeEnumerator<Ref<IFileTypeGroup>>>(fItems);
}

int TFileTypeGroups::GetCount()
{
  return static_cast<int>(fItems.size());
}

Ref<IFileTypeGroup> TFileTypeGroups::GetItem(int pIndex)
{
  if (pIndex < 0 || pIndex >= fItems.size())
    throw EArgumentOutOfRangeException();
  return fItems.at(pIndex);
}

int TFileTypeGroups::Add(const Ref<IFileTypeGroup>& pGroup)
{
  fItems.append(pGroup);
  return static_cast<int>(fItems.size()) - 1;
}

void TFileTypeGroups::Insert(int pIndex, const Ref<IFileTypeGroup>& pGroup)
{
  // Unlike GetItem and Delete, the index may equal the count, which appends. In a list of 3, 0 to
  // 3 are accepted here but only 0 to 2 there.
  if (pIndex < 0 || pIndex > fItems.size())
    throw EArgumentOutOfRangeException();
  fItems.insert(pIndex, pGroup);
}

void TFileTypeGroups::Delete(int pIndex)
{
  if (pIndex < 0 || pIndex >= fItems.size())
    throw EArgumentOutOfRangeException();
  fItems.removeAt(pIndex);
}

void TFileTypeGroups::Clear()
{
  fItems.clear();
}

int TFileTypeGroups::IndexOf(const Ref<IFileTypeGroup>& pGroup)
{
  return static_cast<int>(fItems.indexOf(pGroup));
}

void TFileTypeGroups::AddNewGroup(const Ref<IFileTypeGroup>& pNewGroup)
{
  // Places the newcomer just before the last group, so that the catch-all stays last. With the 18
  // built-in groups it goes to index 17 and "Miscellaneous Files" moves to 18. An empty list takes
  // it at 0.
  Insert(fItems.isEmpty() ? 0 : static_cast<int>(fItems.size()) - 1, pNewGroup);
}

// Ignores letter case, and the first of several equal captions wins. The built-in groups carry
// translated captions, so the text to look for is the translated one. The null result is what
// TFileGroupPattern reports as an unknown group.
Ref<IFileTypeGroup> TFileTypeGroups::GetGroupByCaption(const QString& pGroupCaption)
{
  for (const Ref<IFileTypeGroup>& lGroup : std::as_const(fItems))
    if (lGroup->GetCaption().compare(pGroupCaption, Qt::CaseInsensitive) == 0)
      return lGroup;
  return nullptr;
}

bool TFileTypeGroup::MatchesExtension(const QString& pExtension)
{
  return GetPatterns()->Matches(pExtension);
}

// The first matching group wins, so list order decides when masks of several groups fit. In the
// built-in list an extension that only "*" matches gives 17. The answer is also 0 when nothing
// matches, even for an empty list, so 0 alone does not prove a match.
int TFileTypeGroups::GetGroupIndexByExtension(const QString& pExtension)
{
  for (int i = 0; i < fItems.size(); ++i)
    if (fItems.at(i)->MatchesExtension(pExtension))
      return i;
  return 0;
}

void TFileTypeGroups::Assign(const Ref<IFileTypeGroups>& pFileTypeGroups)
{
  // The cast makes both sides pointers to the same interface part of the object, so the comparison
  // tests identity.
  if (pFileTypeGroups.get() == static_cast<IFileTypeGroups*>(this))
    return; // assigning a list to itself keeps it (clearing first would lose every group)
  Clear();
  // A null source therefore leaves this list empty.
  if (!pFileTypeGroups)
    return;
  const Ref<IEnumerator<Ref<IFileTypeGroup>>> lSource = pFileTypeGroups->GetEnumerator();
  while (lSource->MoveNext()) {
    const Ref<IFileTypeGroup> lGroup = lSource->GetCurrent();
    // Builds new group objects, so later edits to the copy's texts or masks do not reach the
    // source list. The icon index is not carried over; the copy determines its own on first use.
    auto lCopy =
        Make<TFileTypeGroup>(lGroup->GetCaption(), QString(), lGroup->GetDescription(), lGroup->GetExtensionForIcon());
    // The masks are copied from list to list instead of through a joined text, which would have to
    // be parsed again.
    lCopy->GetPatterns()->Assign(lGroup->GetPatterns());
    fItems.append(lCopy);
  }
}

// Compares the number of groups and their membership; the order plays no part. A null argument is
// never the same, not even as an empty list.
bool TFileTypeGroups::SameGroups(const Ref<IFileTypeGroups>& pFileTypeGroups)
{
  if (!pFileTypeGroups || pFileTypeGroups->GetCount() != GetCount())
    return false;
  const Ref<IEnumerator<Ref<IFileTypeGroup>>> lOther = pFileTypeGroups->GetEnumerator();
  while (lOther->MoveNext())
    if (!fItems.contains(lOther->GetCurrent()))
      return false;
  return true;
}

void TFileTypeGroups::AddGroup(const QString& pCaption, const QString& pPatterns, const QString& pDescription,
                               const QString& pExtensionForIcon)
{
  fItems.append(Make<TFileTypeGroup>(pCaption, pPatterns, pDescription, pExtensionForIcon));
}

void TFileTypeGroups::WriteProperties(IOptionsReaderWriter* pWriter, const QString& pSectionName)
{
  TSectionScope lSection(pWriter, pSectionName, coIfNotExists);
  // Clears what an earlier save left behind. Otherwise groups deleted since then would stay in the
  // section beside the new ones.
  pWriter->EraseCurrentSection();
  // The tag comes from a virtual method, so a derived list such as TStandardFileTypes stores its
  // own class name.
  pWriter->WriteObjectType(StoredClassName());
  for (const Ref<IFileTypeGroup>& lGroup : QList<Ref<IFileTypeGroup>>(fItems)) {
    // Each group needs a new section although they share the name "Item"; reusing an existing one
    // would make the groups overwrite each other. The scopes close in reverse order, Patterns
    // before Item, at the end of each pass.
    TSectionScope lItem(pWriter, cItem, coAlways);
    pWriter->WriteString(cCaption, lGroup->GetCaption());
    pWriter->WriteString(cDescription, lGroup->GetDescription());
    pWriter->WriteString(cExtensionForIcon, lGroup->GetExtensionForIcon());
    TSectionScope lPatterns(pWriter, cPatterns, coIfNotExists);
    pWriter->WriteStrings(lGroup->GetPatterns()->Items());
    pWriter->WriteObjectType(QStringLiteral("TPatterns"));
  }
}

bool TFileTypeGroups::ReadProperties(IOptionsReaderWriter* pReader, const QString& pSectionName)
{
  bool lResult = false;
  // The section is not created when missing. Leaving before Clear is what preserves the current
  // list in that case.
  TSectionScope lSection(pReader, pSectionName, coNever);
  if (!lSection.Entered())
    return false;
  Clear();
  // Walks the children by position, not by name. An existing section without children leaves the
  // list empty and the result false.
  if (TSectionScope lItems = TSectionScope::FirstChild(pReader); lItems.Entered()) {
    do {
      QString lCaption, lDescription, lExtensionForIcon;
      pReader->ReadString(cCaption, lCaption);
      pReader->ReadString(cDescription, lDescription);
      pReader->ReadString(cExtensionForIcon, lExtensionForIcon);
      QStringList lMasks;
      // ReadStrings stands before the "||" on purpose: the other way round, one success would skip
      // reading the masks of every later group. A group without a Patterns section is still added,
      // with no masks read.
      if (TSectionScope lPatterns(pReader, cPatterns, coNever); lPatterns.Entered())
        lResult = pReader->ReadStrings(lMasks) || lResult;
      // The stored entries are taken as they are: joining them into one text and parsing
      // it again would split an entry holding a blank or a comma.
      AddGroup(lCaption, QString(), lDescription, lExtensionForIcon);
      // Relies on AddGroup appending at the end, so that the last item is the group just created.
      fItems.last()->GetPatterns()->Assign(lMasks);
    } while (pReader->MoveToNextSibling());
  }
  return lResult;
}

// ---- TStandardFileTypes -------------------------------------------------------------------

namespace {

// The built-in groups in display order (captions untranslated), the catch-all excluded.
struct TGroup
{
  const char* Caption;
  const char* Patterns;
  const char* Description;
  // Empty where no single extension stands for the group, as in "Software Development";
  // GetSystemIconIndex then searches the masks.
  const char* ExtensionForIcon;
};
// The order is also the matching order, and a position here becomes the index in the built-in
// list: "Audio" is 0 and "MacOS" 16.
const TGroup cGroups[] = {
    {"Audio",
     "*.aac;*.ac3;*.aif;*.aiff;*.au;*.aup;*.a52;*.dts;*.flac;*.itdb;*.itl;*.mka;*.mp1;*.mp2;*.mp3;*.mpa;*.m3u;*.m4a;"
     "*.m4b;*.m4r;*.mid;*.midi;*.nra;*.ogg;*.rm;*.sfap*;*.spx;*.wav;*.wma;*.wpk;*.wpl;*.wmdb;",
     "Files containing music, sounds or playlists", "*.wav"},
    {"Videos",
     "*.3gp;*.ape;*.avi;*.asf;*.wmv;*.divx;*.dv;*.fla;*.flv;*.idx;*.ifo;*.m1v;*.m2ts;*.m2v;*.m4v;*.mkv;*.mov;*.mp4;"
     "*.mpeg;*.mpg;*.mpeg1;*.mpeg2;*.mpeg4;*.mpv;*.mts;*.ogm;*.ra;*.snd;*.srt;*.sub;*.swc;*.swf;*.ts;*.vob;*.webm;",
     "Files containing videos or animations", "*.avi"},
    {"Images",
     "*.ai;*.ani;*.arw;*.avif;*.b3d;*.bmp;*.dib;*.cam;*.cdr;*.clp;*.crw;*.cr2;*.cr3;*.cur;*.dcm;*.dcx;*.dds;*.djvu;"
     "*.dng;*.dwg;*.iw44;*.ecw;*.emd;*.emf;*.eps;*.fh6;*.fh7;*.fh8;*.fh9;*.fh10;*.fh11;*.fpx;*.fsh;*.g3;*.gif;*.heic;"
     "*.heif;*.icl;*.ico;*.iff;*.indd;*.jp2;*.jpc;*.j2k;*.jpg;*.jpeg;*.jpe;*.jpm;*.jxl;*.kdc;*.k25;*.lwf;*.mef;*.mng;"
     "*.mos;*.mrw;*.nef;*.nlm;*.nol;*.ngg;*.orf;*.pbm;*.pcd;*.pcx;*.pef;*.pdn;*.pgm;*.png;*.pnx;*.ppm;*.ps;*.psd;*."
     "psp;"
     "*.pspimage;*.qtif;*.raf;*.ras;*.raw;*.sff;*.skm;*.sgi;*.srf;*.sr2;*.svg;*.tga;*.tif;*.tiff;*.ufo;*.webp;*.wbmp;"
     "*.wmf;*.xbm;*.xpm;",
     "Files containing pictures, images or mouse cursors", "*.bmp"},
    {"Application",
     "*.bpl;*.bat;*.class;*.com;*.cmd;*.dll*;*.exe;*.itxib;*.jar;*.lnk;*.mo;*.*manifest;*.mui;*.msc;*.pm;*.ocx;*.rll;"
     "*.scr;*.so;*.vbx;*.x86;*.xpt;*.8bf;",
     "Program Files, Libraries and other compiled resources", "*.exe"},
    {"Container",
     "*.7z;*.7zip;*.ace;*.arc;*.arj;*.b64;*.bkf;*.bz2;*.bza;*.c2d;*.cab;*.cdi;*.cpio;*.deb;*.dmg;*.enc;*.gca;*.gho;"
     "*.gz;*.gza;*.ha;*.img;*.imz;*.iso;*.ize;*.lha;*.lzh;*.nrg;*.pak;*.pdi;*.pk3;*.rar;*.rpm;*.sit;*.tar;*.tbz;*."
     "tgz;"
     "*.tz;*.uue;*.v2i;*.wim;*.z;*.zip;",
     "Compressed Archives and disk images", "*.zip"},
    {"Software Development",
     "*.*proj;*.a;*.ahk;*.asm;*.bml;*.bdsgroup;*.bpg;*.bpi;*.bpk;*.bpr;*.c;*.cbl;*.cpp;*.cs;*.cvs*;*.*dbg;*.dcp*;*."
     "dcr;"
     "*.dcu*;*.def;*.dess;*.dfm;*.dof;*.dpk;*.dpr;*.drc;*.dtd;*.elf;*.exp;*.fmx;*.frm;*.h;*.hpp;*.hmx;*.hmxp;*.??"
     "html;"
     "*.idl;*.inc;*.inl;*.ise;*.ism;*.iss;*.java;*.json;*.jsl;*.lib;*.lic;*.lpk;*.mak;*.mk;*.map;*.mds;*.ncp;*.nrmap;"
     "*.o;*.obj;*.pas;*.pch;*.pdb;*.pfx;*.pl;*.ps1*;*.py;*.rc;*.rc2;*.rdl;*.res;*.resx;*.resources;*.rgs;*.scs;*."
     "shfb;"
     "*.sln;*.snippet;*.src;*.suo;*.svn*;*.swd;*.swt;*.targets;*.tcLLP;*.tcScript;*.tcl;*.trx;*.tlb;*.tt;*.vb;*.vbp;"
     "*.vbs;*.vbw;*.vsp;*.vsprops;*.vssettings;*.vstemplate;*.wsdl;*.wxl;*.wxs;*.xaml;*.xdr;*.xfm;*.xsd;*.xsl;",
     "Source and project files of software development projects", ""},
    {"Virtualization", "*.vfd;*.*vhd*;*.vsv;*.vud;*.vmdk;*.vmem;*.vmss;*.vmx;*.vmsn;",
     "Files of Virtual PC, VMware, etc.", "*.vhd"},
    {"Office",
     "*.123;*.book;*.dic;*.doc;*.doc?;*.dot;*.dot?;*.fm;*.frx;*.lex;*.lwp;*.mde;*.mdt;*.mpp;*.mwp;*.nk2;*.odp;*.odt;"
     "*.odm;*.one*;*.pdf;*.pip;*.pot;*.potx;*.pps;*.ppt;*.ppt?;*.pwi;*.pub;*.rtf;*.sam;*.thmx;*.vdx;*.vsd;*.vsdx;*."
     "vss;"
     "*.vst;*.vsx;*.wk?;*.xla;*.xlam;*.xlk;*.xls;*.xls?;*.xlt;*.xlt?;",
     "Documents and files of office programs and PDFs", "*.doc"},
    {"System",
     "*.admx;*.afm;*.adm;*.ax;*.cat;*.cdf-ms;*.cer;*.cpl;*.drv;*.dxt;*.esd;*.evt;*.evtx;*.gpd;*.fon;*.icm;*.inf;"
     "*.inf_loc;*.isp;*.man;*.mmm;*.mof;*.msi;*.msm;*.msp;*.msu;*.mum;*.nlp;*.nls;*.otf;*.pfb;*.pfm;*.pnf;*.ptxml;*."
     "rdp;"
     "*.rbf;*.spc;*.sys;*.theme;*.ttf;*.ttc;*.vxd;*.wer",
     "System Files", "*.sys"},
    {"Database", "*.acc??;*.db;*.dbf;*.fdb;*.ib;*.ldb;*.ldf;*.mdb;*.mdf;*.pdx;*.sdf;*.sql;*.sqlite;",
     "Files containing the data of client and server databases", "*.mdb"},
    {"Temporary", "*.bak;*.cache;*.chk;*.dmp;*.err;*.old;*.tmp;*.~*;*.$$$;*.---;*.~*;*.??~;",
     "Temporary files and backup copies containing previous version of current files", "*.tmp"},
    {"Text", "*.asc;*.latex;*.log;*.nfo;*.tex;*.txt;*.1st;*.csv;*.xml;", "Plain text files, log files", "*.txt"},
    {"Help", "*.aw;*.chm;*.cnt;*.hlp;*.hx?;*.gid;*.toc;", "Files of the Windows help system", "*.chm"},
    {"Internet",
     "*ascx;*.asmx;*.asp;*.aspx;*.cfm;*.cgi;*.css;*.htacces;*.htpassword;*.htm;*.html;*.htt;*.js;*.mht;*.php;*.php?;"
     "*.shtml;*.url;",
     "Files related to the WWW, like HTML files", "*.html"},
    {"Configuration", "*.cf;*.cfg;*.csf;*.conf;*.config;*.icc;*.ini;*.properties;*.reg;*.setting*;*.udl;",
     "Files containing configuration settings", ""},
    {"Mail", "*.0tx;*.edb;*.eml*;*mbox;*.msg;*.nsf;*.ntf;*.ndk;*.pst;*.oft;*.olk*;*.ost;*.rwz;*.vcf;*.wab;",
     "Email messages and files of email clients", "*.msg"},
    {"MacOS", "*._*;*.DS_Store;*.Spotlight-V100;*.apDisk;*.icns;*.fseventsd;*.Trash;*.Trashes;*.TemporaryItems;",
     "Files which are typically used on MacOS system", ""},
};

} // namespace

// Compares with the table's own captions, so letter case counts and a translated caption finds
// nothing. The catch-all is not in the table and gives an empty text too.
QString TStandardFileTypes::StandardPatterns(const QString& pCaption)
{
  for (const TGroup& lGroup : cGroups)
    if (QLatin1String(lGroup.Caption) == pCaption)
      return QString::fromLatin1(lGroup.Patterns);
  return QString();
}

TStandardFileTypes::TStandardFileTypes()
{
  try {
    for (const TGroup& lGroup : cGroups)
      AddGroup(ResStr(lGroup.Caption), QString::fromLatin1(lGroup.Patterns), ResStr(lGroup.Description),
               QString::fromLatin1(lGroup.ExtensionForIcon));
  } catch (...) {
    AddGroup(ResStr("Miscellaneous Files"), QStringLiteral("*"), ResStr("Unknown file types"), QString());
    throw;
  }
  // Added after the table, since a group with "*" placed earlier would catch the extensions of the
  // groups behind it.
  AddGroup(ResStr("Miscellaneous Files"), QStringLiteral("*"), ResStr("Unknown file types"), QString());
}

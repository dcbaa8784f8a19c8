#!/usr/bin/env python3
"""Generates the named column ids and the built-in property catalogue.

Writes core/shell/Qiv.Shell.Types.Columns.h (TShellColumns, TShellColumnGroups) and
core/shell/Qiv.Shell.Types.Catalog.inc (the catalogue rows: key, canonical name, caption,
display type). Run it by hand after changing the tables below and check in both outputs;
the build does not run it.

    python3 scripts/gen_shell_columns.py
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT_DIR = os.path.join(ROOT, "core", "shell")

# Format GUIDs by short name.
FMT = {
    "Storage": "{B725F130-47EF-101A-A5F1-02608C9EEBAC}",
    "ShellDetails": "{28636AA6-953D-11D2-B5D6-00C04FD918D0}",
    "Summary": "{F29F85E0-4FF9-1068-AB91-08002B27B3D9}",
    "DocSummary": "{D5CDD502-2E9C-101B-9397-08002B2CF9AE}",
    "Message": "{E3E0584C-B788-4A5A-BB20-7F5A44C9ACDD}",
    "Volume": "{9B174B35-40FF-11D2-A27E-00C04FC30871}",
    "Version": "{0CEF7D53-FA64-11D1-A203-0000F81FEDEE}",
    "MediaFile": "{64440492-4C8B-11D1-8B70-080036B11A03}",
    "AudioSummary": "{64440490-4C8B-11D1-8B70-080036B11A03}",
    "VideoSummary": "{64440491-4C8B-11D1-8B70-080036B11A03}",
    "ImageSummary": "{6444048F-4C8B-11D1-8B70-080036B11A03}",
    "ImageProperties": "{14B81DA1-0135-4D31-96D9-6CBFC9671A99}",
    "Music": "{56A3372E-CE9C-11D2-9F0E-006097C686F6}",
    "StorageProvider": "{E77E90DF-6271-4F5B-834F-2DD1F245DDA4}",
    "Custom": "{4D91EDC5-E746-417F-8005-102A96A266C2}",
}

# Display types: 0 string, 1 number, 2 Boolean, 3 date and time, 4 enumerated.
S, N, B, D, E = 0, 1, 2, 3, 4

# The named ids of TShellColumns, in declaration order:
# (member, format (short name or GUID text), pid, canonical name or None, caption, type).
# A member whose key is None is looked up by name at each call (canonical name given).
NAMED = [
    ("Name", "Storage", 10, "System.ItemNameDisplay", "Name", S),
    ("Path", "ShellDetails", 30, "System.ParsingPath", "Parsing path", S),
    ("Size", "Storage", 12, "System.Size", "Size", N),
    ("StorageProviderState", "StorageProvider", 3, "System.StorageProviderState", "Storage provider state", E),
    ("StorageProviderUIStatus", "StorageProvider", 2, "System.StorageProviderUIStatus", "Status", S),
    ("StorageType", "Storage", 4, "System.ItemTypeText", "Type", S),
    ("Store", "Message", 15, "System.Message.Store", "Store", S),
    ("Subject", "Summary", 3, "System.Subject", "Subject", S),
    ("ElementType", "ShellDetails", 11, "System.ItemType", "Item type", S),
    ("WriteTime", "Storage", 14, "System.DateModified", "Date modified", D),
    ("CreateTime", "Storage", 15, "System.DateCreated", "Date created", D),
    ("DateReceived", "Message", 20, "System.Message.DateReceived", "Date received", D),
    ("DateSend", "Message", 19, "System.Message.DateSent", "Date sent", D),
    ("ItemDate", "{F7DB74B4-4287-4103-AFBA-F1B13DCD75CF}", 100, "System.ItemDate", "Date", D),
    ("FileDescription", "Version", 3, "System.FileDescription", "File description", S),
    ("FileExtension", "{E4F10A3C-49E6-405D-8288-A23BD4EEAA6C}", 100, "System.FileExtension", "File extension", S),
    ("AccessTime", "Storage", 16, "System.DateAccessed", "Date accessed", D),
    ("AttachmentNames", "Message", 21, "System.Message.AttachmentNames", "Attachments", S),
    ("Attributes", "Storage", 13, "System.FileAttributes", "Attributes", S),
    # Not the key of System.FileOwner ({9B174B34-...}, 4): a key the property system does not
    # name, so it prints as empty text.
    ("Owner", "{9B174B33-40FF-11D2-A27E-00C04FC30871}", 4, None, None, None),
    ("Author", "Summary", 4, "System.Author", "Authors", S),
    ("Creator", "{D0A04F0A-462A-48A4-BB2F-3706E88DBD7D}", 100, "System.ItemAuthors", "Item authors", S),
    ("BCcAddress", "Message", 2, "System.Message.BccAddress", "BCC addresses", S),
    ("BccName", "Message", 3, "System.Message.BccName", "BCC", S),
    ("SaveTime", "Summary", 13, "System.Document.DateSaved", "Date last saved", D),
    ("ContentCreated", "Summary", 12, "System.Document.DateCreated", "Content created", D),
    ("ConversationID", "{DC8F80BD-AF1E-4289-85B6-3DFC1B493992}", 100, "System.Message.ConversationID", "Conversation ID", S),
    ("ShortcutTarget", "{B9B4B3FC-2B51-4A42-B5D8-324146AFCF25}", 2, "System.Link.TargetParsingPath", "Link target", S),
    ("LastSavedBy", "Summary", 8, "System.Document.LastAuthor", "Last saved by", S),
    ("LastPrinted", "Summary", 11, "System.Document.DatePrinted", "Last printed", D),
    ("CcAddress", "Message", 4, "System.Message.CcAddress", "CC addresses", S),
    ("CcName", "Message", 5, "System.Message.CcName", "CC", S),
    ("Comment", "Summary", 6, "System.Comment", "Comments", S),
    ("ThumbnailLargeUri", "MediaFile", 48, "System.Media.ThumbnailLargeUri", "Thumbnail large URI", S),
    ("Title", "Summary", 2, "System.Title", "Title", S),
    ("ToAddresses", "Message", 16, "System.Message.ToAddress", "To addresses", S),
    ("ToName", "Message", 17, "System.Message.ToName", "To", S),
    ("Keywords", "Summary", 5, "System.Keywords", "Tags", S),
    ("Volume_FreeSpace", "Volume", 2, "System.FreeSpace", "Free space", N),
    ("Volume_TotalSpace", "Volume", 3, "System.Capacity", "Total size", N),
    ("ParentFolder", "Message", 6, "System.ItemFolderPathDisplay", "Folder path", S),
    ("FullCapacity", "Volume", 3, "System.Capacity", "Total size", N),
    ("HasAttachments", "{9C1FCF74-2D97-41BA-B4AE-CB2E3661A6E4}", 8, "System.Message.HasAttachments", "Has attachments", B),
    ("FreeSize", "Volume", 2, "System.FreeSpace", "Free space", N),
    ("FromAddress", "Message", 13, "System.Message.FromAddress", "From addresses", S),
    ("FromName", "Message", 14, "System.Message.FromName", "From", S),
    ("FileSystem", "Volume", 4, "System.Volume.FileSystem", "File system", S),
    ("NetworkLocation", "ShellDetails", 4, None, None, None),
    ("FileVersion", "Version", 4, "System.FileVersion", "File version", S),
    ("QivDriveListFreePercentage", "{F00DFA49-BAE7-47EA-8A4A-722D0E703962}", 2, None, None, None),
    ("Media_Copyright", "MediaFile", 11, "System.Copyright", "Copyright", S),
    ("Media_Rating", "MediaFile", 9, "System.Rating", "Rating", N),
    ("Media_Publisher", "MediaFile", 30, "System.Media.Publisher", "Publisher", S),
    ("Media_Composer", "MediaFile", 19, "System.Music.Composer", "Composers", S),
    ("Image_BitDepth", "ImageSummary", 7, "System.Image.BitDepth", "Bit depth", N),
    ("Image_Dimensions", "ImageSummary", 13, "System.Image.Dimensions", "Dimensions", S),
    ("Image_HorizontalResolution", "ImageSummary", 5, "System.Image.HorizontalResolution", "Horizontal resolution", N),
    ("Image_HorizontalSize", "ImageSummary", 3, "System.Image.HorizontalSize", "Width", N),
    ("Image_VerticalResolution", "ImageSummary", 6, "System.Image.VerticalResolution", "Vertical resolution", N),
    ("Image_VerticalSize", "ImageSummary", 4, "System.Image.VerticalSize", "Height", N),
    ("Image_Compression", None, None, "System.Image.Compression", None, None),
    ("Photo_DateTaken", "ImageProperties", 36867, "System.Photo.DateTaken", "Date taken", D),
    ("Photo_CameraModel", "ImageProperties", 272, "System.Photo.CameraModel", "Camera model", S),
    ("Photo_CameraManufacturer", "ImageProperties", 271, "System.Photo.CameraManufacturer", "Camera maker", S),
    ("Photo_Aperture", "ImageProperties", 37378, "System.Photo.Aperture", "Aperture", N),
    ("Photo_Event", "ImageProperties", 18248, "System.Photo.Event", "Event", S),
    ("Photo_ExposureTime", "ImageProperties", 33434, "System.Photo.ExposureTime", "Exposure time", N),
    ("Photo_ExposureProgram", "ImageProperties", 34850, "System.Photo.ExposureProgram", "Exposure program", E),
    ("Photo_FNumber", "ImageProperties", 33437, "System.Photo.FNumber", "F-stop", N),
    ("Photo_Flash", "ImageProperties", 37385, "System.Photo.Flash", "Flash mode", E),
    ("Photo_FocalLength", "ImageProperties", 37386, "System.Photo.FocalLength", "Focal length", N),
    ("Photo_ISOSpeed", "ImageProperties", 34855, "System.Photo.ISOSpeed", "ISO speed", N),
    ("Photo_Orientation", "ImageProperties", 274, "System.Photo.Orientation", "Orientation", E),
    ("Photo_OrientationText", "{A9EA193C-C511-498A-A06B-58E2776DCC28}", 100, "System.Photo.OrientationText", "Orientation text", S),
    ("Photo_ShutterSpeed", "ImageProperties", 37377, "System.Photo.ShutterSpeed", "Shutter speed", N),
    ("ProductName", "Version", 7, "System.Software.ProductName", "Product name", S),
    ("ProductVersion", "Version", 8, "System.Software.ProductVersion", "Product version", S),
    ("Photo_ExifVersion", "{D35F743A-EB2E-47F2-A286-844132CB1427}", 100, "System.Photo.EXIFVersion", "EXIF version", S),
    ("Audio_EncodingBitrate", "AudioSummary", 4, "System.Audio.EncodingBitrate", "Bit rate", N),
    ("Audio_SampleRate", "AudioSummary", 5, "System.Audio.SampleRate", "Sample rate", N),
    ("Media_Duration", "AudioSummary", 3, "System.Media.Duration", "Length", N),
    ("Music_Media_Year", "Music", 5, "System.Media.Year", "Year", N),
    ("Music_AlbumArtist", "Music", 13, "System.Music.AlbumArtist", "Album artist", S),
    ("Music_AlbumTitle", "Music", 4, "System.Music.AlbumTitle", "Album", S),
    ("Music_Artist", "Music", 2, "System.Music.Artist", "Contributing artists", S),
    ("Music_BeatsPerMinute", "Music", 35, "System.Music.BeatsPerMinute", "Beats-per-minute", S),
    ("Music_Genre", "Music", 11, "System.Music.Genre", "Genre", S),
    ("Music_Lyrics", "Music", 12, "System.Music.Lyrics", "Lyrics", S),
    ("Music_Mood", "Music", 39, "System.Music.Mood", "Mood", S),
    ("Music_TrackNumber", "Music", 7, "System.Music.TrackNumber", "#", N),
    ("InternalName", "Version", 5, "System.InternalName", "Internal name", S),
    ("SearchSummary", "{560C36C0-503A-11CF-BAA1-00004C752A9A}", 2, "System.Search.AutoSummary", "Summary", S),
]

# TShellColumnGroups: (member, GUID, canonical name, caption); property id 100.
GROUPS = [
    ("Audio", "{2804D469-788F-48AA-8570-71B9C187E138}", "System.PropGroup.Audio", "Audio"),
    ("Calendar", "{9973D2B5-BFD8-438A-BA94-5349B293181A}", "System.PropGroup.Calendar", "Calendar"),
    ("Camera", "{DE00DE32-547E-4981-AD4B-542F2E9007D8}", "System.PropGroup.Camera", "Camera"),
    ("Contact", "{DF975FD3-250A-4004-858F-34E29A3E37AA}", "System.PropGroup.Contact", "Contact"),
    ("Content", "{D0DAB0BA-368A-4050-A882-6C010FD19A4F}", "System.PropGroup.Content", "Content"),
    ("Description", "{8969B275-9475-4E00-A887-FF93B8B41E44}", "System.PropGroup.Description", "Description"),
    ("Filesystem", "{E3A7D2C1-80FC-4B40-8F34-30EA111BDC2E}", "System.PropGroup.FileSystem", "File system"),
    ("General", "{CC301630-B192-4C22-B372-9F4C6D338E07}", "System.PropGroup.General", "General"),
    ("GPS", "{F3713ADA-90E3-4E11-AAE5-FDC17685B9BE}", "System.PropGroup.GPS", "GPS"),
    ("Image", "{E3690A87-0FA8-4A2A-9A9F-FCE8827055AC}", "System.PropGroup.Image", "Image"),
    ("Media", "{61872CF7-6B5E-4B4B-AC2D-59DA84459248}", "System.PropGroup.Media", "Media"),
    ("MediaAdvanced", "{8859A284-DE7E-4642-99BA-D431D044B1EC}", "System.PropGroup.MediaAdvanced", "Media advanced"),
    ("Messages", "{7FD7259D-16B4-4135-9F97-7C96ECD2FA9E}", "System.PropGroup.Message", "Message"),
    ("Music", "{68DD6094-7216-40F1-A029-43FE7127043F}", "System.PropGroup.Music", "Music"),
    ("Origin", "{2598D2FB-5569-4367-95DF-5CD3A177E1A5}", "System.PropGroup.Origin", "Origin"),
    ("PhotoAdvanced", "{0CB2BF5A-9EE7-4A86-8222-F01E07FDADAF}", "System.PropGroup.PhotoAdvanced", "Photo advanced"),
    ("RecordedTV", "{E7B33238-6584-4170-A5C0-AC25EFD9DA56}", "System.PropGroup.RecordedTV", "Recorded TV"),
    ("Video", "{BEBE0920-7671-4C54-A3EB-49FDDFC191EE}", "System.PropGroup.Video", "Video"),
]

# Further properties of the catalogue (the property system's published keys), which the
# program names by canonical name only: (format, pid, canonical name, caption, type).
EXTRA = [
    ("{9B174B34-40FF-11D2-A27E-00C04FC30871}", 4, "System.FileOwner", "Owner", S),
    ("Storage", 2, "System.ItemFolderNameDisplay", "Folder name", S),
    ("Storage", 18, "System.FileAllocationSize", "Allocation size", N),
    ("Storage", 21, "System.FileFRN", "File reference number", N),
    ("Storage", 24, "System.ItemNameDisplayWithoutExtension", "Name without extension", S),
    ("ShellDetails", 5, "System.ComputerName", "Computer", S),
    ("ShellDetails", 9, "System.PerceivedType", "Perceived type", E),
    ("ShellDetails", 12, "System.FileCount", "File count", N),
    ("ShellDetails", 14, "System.TotalFileSize", "Total file size", N),
    ("ShellDetails", 24, "System.ParsingName", "Parsing name", S),
    ("Message", 7, "System.ItemPathDisplay", "Path", S),
    ("Message", 10, "System.IsRead", "Is read", B),
    ("Message", 11, "System.Importance", "Importance", E),
    ("Message", 12, "System.FlagStatus", "Flag status", E),
    ("Summary", 14, "System.Document.PageCount", "Pages", N),
    ("Summary", 18, "System.ApplicationName", "Program name", S),
    ("Summary", 24, "System.HighKeywords", "High keywords", S),
    ("DocSummary", 2, "System.Category", "Categories", S),
    ("DocSummary", 7, "System.Document.SlideCount", "Slides", N),
    ("DocSummary", 15, "System.Company", "Company", S),
    ("DocSummary", 26, "System.ContentType", "Content type", S),
    ("DocSummary", 27, "System.ContentStatus", "Content status", S),
    ("DocSummary", 28, "System.Language", "Language", S),
    ("Volume", 5, "System.PercentFull", "% full", N),
    ("Version", 9, "System.Trademarks", "Legal trademarks", S),
    ("MediaFile", 21, "System.ParentalRating", "Parental rating", S),
    ("ImageSummary", 259, "System.Image.Compression", "Compression", E),
    ("ImageProperties", 273, "System.Photo.CameraSerialNumber", "Camera serial number", S),
    ("ImageProperties", 18258, "System.DateImported", "Date imported", D),
    ("ImageProperties", 37380, "System.Photo.ExposureBias", "Exposure bias", N),
    ("ImageProperties", 37382, "System.Photo.SubjectDistance", "Subject distance", N),
    ("ImageProperties", 37383, "System.Photo.MeteringMode", "Metering mode", E),
    ("ImageProperties", 41483, "System.Photo.FlashEnergy", "Flash energy", N),
    ("{E6DDCAF7-29C5-4F0A-9A68-D19412EC7090}", 100, "System.Photo.LensManufacturer", "Lens maker", S),
    ("{E1277516-2B5F-4869-89B1-2E585BD38B7A}", 100, "System.Photo.LensModel", "Lens model", S),
    ("{08F6D7C2-E3F2-44FC-AF1E-5AA5C81A2D3E}", 100, "System.Photo.MaxAperture", "Max aperture", N),
    ("{A0E74609-B84D-4F49-B860-462BD9971F98}", 100, "System.Photo.FocalLengthInFilm", "35mm focal length", N),
    ("VideoSummary", 3, "System.Video.FrameWidth", "Frame width", N),
    ("VideoSummary", 4, "System.Video.FrameHeight", "Frame height", N),
    ("VideoSummary", 6, "System.Video.FrameRate", "Frame rate", N),
    ("VideoSummary", 8, "System.Video.EncodingBitrate", "Data rate", N),
    ("VideoSummary", 43, "System.Video.TotalBitrate", "Total bitrate", N),
    ("{41CF5AE0-F75A-4806-BD87-59C7D9248EB9}", 100, "System.FileName", "Filename", S),
    ("{DABD30ED-0043-4789-A7F8-D013A4736622}", 100, "System.ItemFolderPathDisplayNarrow", "Folder", S),
    ("{D7313FF1-A77A-401C-8C99-3DBDD68ADD36}", 100, "System.ItemNamePrefix", "Prefix", S),
    ("{D4D0AA16-9948-41A4-AA85-D97FF9646993}", 100, "System.ItemParticipants", "Participants", S),
    ("{A94688B6-7D9F-4570-A648-E3DFC0AB2B3F}", 100, "System.OfflineAvailability", "Availability", E),
    ("{FCEFF153-E839-4CF3-A9E7-EA22832094B8}", 100, "System.FileOfflineAvailabilityStatus", "Offline availability status", E),
    ("{FCEFF153-E839-4CF3-A9E7-EA22832094B8}", 101, "System.FolderKind", "Folder kind", S),
    ("{FCEFF153-E839-4CF3-A9E7-EA22832094B8}", 117, "System.StorageProviderSharingStatus", "Sharing status", E),
    ("{6D24888F-4718-4BDA-AFED-EA0FB4386CD8}", 100, "System.OfflineStatus", "Offline status", E),
    ("{EF884C5B-2BFE-41BB-AAE5-76EEDF4F9902}", 100, "System.IsShared", "Shared", B),
    ("{EF884C5B-2BFE-41BB-AAE5-76EEDF4F9902}", 200, "System.SharedWith", "Shared with", S),
    ("{EF884C5B-2BFE-41BB-AAE5-76EEDF4F9902}", 300, "System.SharingStatus", "Sharing status", E),
    ("{B2F9B9D6-FEC4-4DD5-94D7-8957488C807B}", 2, "System.FilePlaceholderStatus", "Placeholder status", N),
    ("{5CDA5FC8-33EE-4FF3-9094-AE7BD8868C4D}", 100, "System.IsDeleted", "Is deleted", B),
    ("{90E5E14E-648B-4826-B2AA-ACAF790E3513}", 10, "System.IsEncrypted", "Encrypted", B),
    ("{09329B74-40A3-4C68-BF07-AF9A572F607C}", 100, "System.IsFolder", "Is folder", B),
    ("{5D76B67F-9B3D-44BB-B6AE-25DA4F638A67}", 2, "System.IsPinnedToNameSpaceTree", "Pinned to navigation pane", B),
    ("{C2EA046E-033C-4E91-BD5B-D4942F6BBE49}", 2, "System.CreatorAppId", "Creator application", S),
    ("{2CBAA8F5-D81F-47CA-B17A-F8D822300131}", 100, "System.DateAcquired", "Date acquired", D),
    ("{43F8D7B7-A444-4F87-9383-52271C9B915C}", 100, "System.DateArchived", "Date archived", D),
    ("{72FAB781-ACDA-43E5-B155-B2434F85E678}", 100, "System.DateCompleted", "Date completed", D),
    ("{3F8472B5-E0AF-4DB2-8071-C53FE76AE7CE}", 100, "System.DueDate", "Due date", D),
    ("{C75FAA05-96FD-49E7-9CB4-9F601082D553}", 100, "System.EndDate", "End date", D),
    ("{48FD6EC8-8A12-4CDF-A03E-4EC5A511EDDE}", 100, "System.StartDate", "Start date", D),
    ("{668CDFA5-7A1B-4323-AE4B-E527393A1D81}", 100, "System.SourceItem", "Source item", S),
    ("{A3B29791-7713-4E1D-BB40-17DB85F01831}", 100, "System.ImportanceText", "Importance text", S),
    ("{5DA84765-E3FF-4278-86B0-A27967FBDD03}", 100, "System.IsFlagged", "Is flagged", B),
    ("{A6F360D2-55F9-48DE-B909-620E090A647C}", 100, "System.IsFlaggedComplete", "Is flagged complete", B),
    ("{346C8BD1-2E6A-4C45-89A4-61B78E8E700F}", 100, "System.IsIncomplete", "Is incomplete", B),
    ("{F23F425C-71A1-4FA8-922F-678EA4A60408}", 100, "System.IsAttachment", "Is attachment", B),
    ("{10984E0A-F9F2-4321-B7EF-BAF195AF4319}", 100, "System.ParentalRatingReason", "Parental rating reason", S),
    ("{A7FE0840-1344-46F0-8D37-52ED712A4BF9}", 100, "System.ParentalRatingsOrganization", "Parental ratings organization", S),
    ("{39A7F922-477C-48DE-8BC8-B28441E342E3}", 100, "System.Project", "Project", S),
    ("{F8D3F6AC-4874-42CB-BE59-AB454B30716A}", 100, "System.Sensitivity", "Sensitivity", E),
    ("{D0C7F054-3F72-4725-8527-129A577CB269}", 100, "System.SensitivityText", "Sensitivity text", S),
    ("{1E3EE840-BC2B-476C-8237-2ACD1A839B22}", 3, "System.Kind", "Kind", S),
    ("{FDF84370-031A-4ADD-9E91-0D775F1C6605}", 100, "System.MileageInformation", "Mileage", S),
    ("{0B63E350-9CCC-11D0-BCDB-00805FCCCE04}", 5, "System.MIMEType", "MIME type", S),
    ("{9C1FCF74-2D97-41BA-B4AE-CB2E3661A6E4}", 5, "System.Priority", "Priority", E),
    ("{D98BE98B-B86B-4095-BF52-9D23B2E0A752}", 100, "System.PriorityText", "Priority text", S),
    ("{90197CA7-FD8F-4E8C-9DA3-B57E1E609295}", 100, "System.RatingText", "Rating text", S),
    ("{000214A1-0000-0000-C000-000000000046}", 9, "System.Status", "Status", S),
    ("{67DF94DE-0CA7-4D6F-B792-053A3E4F03CF}", 100, "System.FlagColor", "Flag color", E),
    ("{F0F7984D-222E-4AD2-82AB-1DD8EA40E57E}", 300, "System.TitleSortOverride", "Title sort override", S),
]

GUID_RE = re.compile(r"^\{([0-9A-F]{8})-([0-9A-F]{4})-([0-9A-F]{4})-([0-9A-F]{4})-([0-9A-F]{12})\}$")


def words(fmt):
    text = FMT.get(fmt, fmt)
    m = GUID_RE.match(text)
    if not m:
        sys.exit("bad GUID: %r" % (fmt,))
    hi = int(m.group(1) + m.group(2) + m.group(3), 16)
    lo = int(m.group(4) + m.group(5), 16)
    return hi, lo


def fmt_expr(fmt):
    hi, lo = words(fmt)
    return "TFormatId(0x%016Xull, 0x%016Xull)" % (hi, lo)


def catalogue_rows():
    rows = {}  # (hi, lo, pid) -> (name, caption, type)
    names = {}

    def add(fmt, pid, name, caption, dtype):
        hi, lo = words(fmt)
        key = (hi, lo, pid)
        low = name.lower()
        if low in names and names[low] != key:
            sys.exit("name %s given two keys" % name)
        if key in rows and rows[key][0] != name:
            sys.exit("key of %s already named %s" % (name, rows[key][0]))
        names[low] = key
        rows[key] = (name, caption, dtype)

    for member, fmt, pid, name, caption, dtype in NAMED:
        if fmt is not None and name is not None:
            add(fmt, pid, name, caption, dtype)
    for member, guid, name, caption in GROUPS:
        add(guid, 100, name, caption, S)
    for fmt, pid, name, caption, dtype in EXTRA:
        add(fmt, pid, name, caption, dtype)
    # Sorted by the lower-case name: the order of a case-insensitive ordinal comparison.
    return sorted(((v[0], k, v[1], v[2]) for k, v in rows.items()), key=lambda r: r[0].lower())


HEADER = """// GENERATED by scripts/gen_shell_columns.py from its tables; edit the tables, not this file.
"""


def c_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def write_columns_h():
    out = [HEADER]
    out.append("""// The named column ids: the property keys of the values the program uses, and the keys
// of the property groups. Every member is a compile-time constant except
// Image_Compression, which is looked up by its canonical name at each call.
#pragma once

#include "core/shell/Qiv.Shell.Types.ColumnId.h"

// Class of class functions; no instances.
class TShellColumns
{
public:
  TShellColumns() = delete;

  // Format GUIDs.
""")
    for short in FMT:
        out.append("  static constexpr TFormatId Fmt_%s = %s; // %s\n" % (short, fmt_expr(short), FMT[short]))
    out.append("""
  // The null GUID with property id 0.
  static constexpr TShellColumnId Invalid() noexcept { return TShellColumnId(); }
  // The custom-column format GUID with the given property id: columns the list views
  // compute themselves and that the property catalogue does not know.
  static constexpr TShellColumnId CreateCustomId(int p_Pid) noexcept
  {
    return TShellColumnId(Fmt_Custom, static_cast<std::uint32_t>(p_Pid));
  }
  // True for every id on the custom-column format GUID.
  static constexpr bool IsCustomColumnId(const TShellColumnId& pShellColumnId) noexcept
  {
    return pShellColumnId.Column.fmtid == Fmt_Custom;
  }
  static constexpr bool IsEqualShellColumnId(const TShellColumnId& pShellColumnId1,
                                             const TShellColumnId& pShellColumnId2) noexcept
  {
    return pShellColumnId1 == pShellColumnId2;
  }

  // Named ids.
""")
    for member, fmt, pid, name, caption, dtype in NAMED:
        if fmt is None:
            out.append("  // Looked up from %s at each call.\n" % c_string(name))
            out.append("  static TShellColumnId %s();\n" % member)
            continue
        src = FMT.get(fmt)
        f = ("Fmt_" + fmt) if src else fmt_expr(fmt)
        out.append("  static constexpr TShellColumnId %s() noexcept { return TShellColumnId(%s, %d); }\n"
                   % (member, f, pid))
    out.append("""};

// The keys of the property groups (property id 100), by which the column selection sorts
// properties into categories. Class of class functions; no instances.
class TShellColumnGroups
{
public:
  TShellColumnGroups() = delete;

""")
    for member, guid, name, caption in GROUPS:
        out.append("  static constexpr TShellColumnId %s() noexcept { return TShellColumnId(%s, 100); }\n"
                   % (member, fmt_expr(guid)))
    out.append("};\n")
    # Members with a name lookup need their names in the .cpp.
    for member, fmt, pid, name, caption, dtype in NAMED:
        if fmt is None:
            out.append("\n// The canonical name behind TShellColumns::%s().\n" % member)
            out.append("inline constexpr char16_t %sCanonicalName[] = u%s;\n"
                       % (member, c_string(name)))
    path = os.path.join(OUT_DIR, "Qiv.Shell.Types.Columns.h")
    with open(path, "w", newline="\n") as f:
        f.write("".join(out))


def write_catalogue():
    out = [HEADER]
    out.append("// Rows of the property catalogue, sorted by the lower-case canonical name:\n")
    out.append("// { key, canonical name, caption, display type }.\n")
    for name, (hi, lo, pid), caption, dtype in catalogue_rows():
        out.append("{TShellColumnId(TFormatId(0x%016Xull, 0x%016Xull), %d), %s, %s, %d},\n"
                   % (hi, lo, pid, c_string(name), c_string(caption), dtype))
    path = os.path.join(OUT_DIR, "Qiv.Shell.Types.Catalog.inc")
    with open(path, "w", newline="\n") as f:
        f.write("".join(out))


def main():
    if len(NAMED) != 92:
        print("note: %d named ids" % len(NAMED))
    write_columns_h()
    write_catalogue()


if __name__ == "__main__":
    main()

#!/usr/bin/python3
# A fake SharePoint site for the SharePoint target's tests: only the REST calls the target
# sends, answered in the OData verbose XML (Atom) form, on 127.0.0.1 with a port it chooses
# and prints ("sharepoint-fake listening on 127.0.0.1:PORT", then "sharepoint-fake ready").
#
#   POST <web or below>/_api/contextinfo           the web's address and a form digest
#   GET  <web>/_api/Web/GetFolderByServerRelativeUrl(@v)[/Folders|/Files]?...&@v='...'
#   GET  <web>/_api/Web/GetFolderByServerRelativePath(decodedurl=@v)[...]   (names with % or #)
#   GET  <web>/_api/Web/GetFileByServerRelativeUrl(@v)/$value               a file's content
#   GET  <web>/_api/Web/webs                                                 no subwebs
#   POST <web>/_api/Web/GetFileByServerRelativeUrl(@v)[/recycle()]   X-HTTP-Method: DELETE
#        (or ...Path(decodedurl=@v), or the folder forms): the item and what it holds go
#   POST <web>/_api/Web/GetFolderBy...(@v)/Files/AddStubUsingPath(decodedurl='name',overwrite=false)
#        an empty file (400 with SharePoint's "exists" error when there is one)
#   POST <web>/_api/Web/GetFileBy...(@v)/$value   X-HTTP-Method: PUT, the body: its content
#        (--expire-on-write: the first write answers 401, as an expired sign-in)
#        Every write needs the form digest of contextinfo (X-RequestDigest), else 403; the
#        dump file is written again after each.
#   POST <web>/_api/Web/folders   {"__metadata":{"type":"SP.Folder"},"ServerRelativeUrl":"..."} a new
#        folder (404 when its parent is not there; an existing one is answered as made)
#   GET  <web>/_api/Web/GetFileBy...(@v)/ListItemAllFields?$select=category   the list item's
#        entity type (<category term="SP.Data.DocsItem"/>); 404 outside the library
#   POST <web>/_api/Web/GetFileBy...(@v)/ListItemAllFields   X-HTTP-Method: MERGE, the JSON
#        {"__metadata":..., "Title":..., "FileLeafRef": new name}: the item renamed (folders too)
#   POST <web>/_api/Web/GetFileBy...(@v)/ListItemAllFields/ValidateUpdateListItem   the JSON
#        {"formValues":[{"FieldName":"Created"|"Modified","FieldValue":"yyyy-MM-dd hh:mm:ss"}],
#        "bNewDocumentUpdate":false}: logged as "TIMES target Created=...|Modified=..."; a
#        folder answers the times set so from then on (TimeCreated, TimeLastModified)
#   POST <web>/_api/Web/GetFileBy...(@v)/MoveTo(newurl='...')   the item moved (400 with the
#        "exists" error when the new path is taken, 404 when its folder is not there)
#   POST <web>/_api/Web/GetFileBy...(@v)/startupload(uploadId=guid'ID'), continueupload(uploadId=
#        guid'ID',fileOffset=N), finishupload(...), cancelupload(uploadId=guid'ID'): a chunked
#        upload into an existing file, each chunk the body, the offset checked and answered
#        (<d:StartUpload>N</d:StartUpload>); logged as "CHUNK start|continue|finish target size"
#        and "CANCELUPLOAD target"; the content's SHA-256 is logged with the finish (and with
#        every PUT as "PUT target size sha256"); bodies above 1 MiB are not kept.
#   GET  <web>/_api/Web/Lists(guid'ID')/Items?$orderby=Id asc&$top=N&...   the library's items
#        (files and folders with FileSystemObjectType, FileDirRef and the File or Folder
#        inlined), N a page, then <link rel="next"> with $skiptoken=Paged=TRUE&p_ID=last id
#        --threshold T: a library of more than T items refuses the /Folders and /Files
#        listings of its folders, and an Items call with $top above T, with SharePoint's
#        list-view threshold error (SPQueryThrottledException, 500); ListItemAllFields
#        names the list in its edit link.
#   GET  <web>/_api/Web/GetFileBy...(@v)/Versions   the earlier versions of a file: --versions K
#        gives each file K of them, of 10, 20, ... bytes (d:Length)
#   POST /_token     grant_type=refresh_token&refresh_token=...&client_id=... a bearer token
#                    (the refresh token --password, or one it handed out with --rotate,
#                    which answers a new refresh token each time and forgets the used one;
#                    client_id must be --client-id)
#   POST /_devicecode   client_id=...&scope=...   a device code: user_code "FAKE-" + a number,
#                    verification_uri, interval --device-interval; then POST /_token with
#                    grant_type=urn:ietf:params:oauth:grant-type:device_code&device_code=...
#                    answers authorization_pending --device-pending times, then a bearer token
#                    and a refresh token (--device-deny: authorization_declined instead)
#   GET  <web>/_api/Web/GetFileBy...(@v)/ListItemAllFields?$select=Keywords,TaxKeyword,AuthorId,EditorId,
#        OData__UIVersionString[,Author/Title,Editor/Title&$expand=Author,Editor]   a file's list-item
#        fields: Keywords "alpha, beta", the managed keywords (TaxKeyword) "beta" and "gamma", the
#        author 7 and editor 9 (with their Title inlined when expanded), the version "3.0"
#   GET  <web>/_api/Web/GetFileBy...(@v)/Author or /ModifiedBy   the user entry (Id, Title), also
#        for files outside the library
#   GET  <web>/_api/Web/GetUserById(N)/?$select=Title   the user 7 "Ada Owner" or 9 "Bob Editor"
#   GET  <web>/_api/Web/?$select=Title   the web's title (--site-title)
#   GET  <web>/_api/site/usage   the site collection's usage: Storage --storage bytes and
#        StoragePercentageUsed --storage-fraction
#   --cut TEXT (repeatable): a GET whose decoded target holds TEXT gets no answer (the
#        connection closes); logged as "CUT target"
# Site collections: --site PATH (repeatable) adds a site collection beside --web, with a library
# Docs of a folder and three files (names with quotes, "%", "#" and other letters when PATH has
# them); --extra-sites N adds N site collections /sites/sNNN with an empty library; --deny-site
# PATH answers every request under that site 401. With any of them the web of each site is a
# folder holding its library, POST /_api/contextinfo names the host's root web, and
#   GET  /_api/search/query?querytext='contentclass:sts_site'&...&RowLimit=R&StartRow=S
# answers R rows from S of the site collections (--web first, then the --site ones, then the
# extra ones) in the search's verbose XML shape (PrimaryQueryResult/RelevantResults/Table/Rows,
# each row's Cells of Key, Value, ValueType: Rank, SiteId, Path, Title), each page after the
# first starting with the last row of the page before (a repeat, as the search gives with
# trimduplicates=false); logged as "SEARCH S rows". --foreign-row URL adds a last row naming URL
# (a site of another server).
# Listings are cut into pages of --page-size entries joined by <link rel="next">.
# Sign-in: Basic with --user/--password, or a bearer token from /_token. --ntlm asks for
# NTLM instead (WWW-Authenticate: NTLM) and refuses everything: it logs the client's
# negotiate message as "ntlm-negotiate" but cannot check the handshake. --sts refuses Basic
# and takes the online sign-in: POST /extSTS.srf with the login in a WS-Trust request gives
# a BinarySecurityToken (a SOAP fault for a wrong one), POST <site>/_forms/default.aspx?
# wa=wsignin1.0 with the token sets the cookies rtFa and FedAuth that sign requests in.
# --federated (with --sts): the login is a federated account's: POST /GetUserRealm.srf?xml=1&
# login=USER names the federation server /adfs/services/trust/2005/usernamemixed, which trades
# the login (a WS-Trust request) for a SAML assertion; /extSTS.srf then takes that assertion in
# the Security header instead of the password (which it refuses with a fault).
# Faults: --throttle N (the first N listing requests answer 429 or 503 with Retry-After),
# --expire-after K (after K accepted requests, one 401; then the login works again),
# --reject-after K (after K accepted requests, every request 401), the folders "Huge"
# (an answer of 50 MB) and "Endless" (headers, then nothing).
# The tree: --folders F --files N makes N files spread over F folders below the library;
# --names adds the folder "Odd 'quote' 100% #1 Ünïcode" with one file of such a name.
# --dump FILE writes the tree served (path, size per line) before "ready"; --log FILE gets a
# line per request: time, method, the decoded target, the status; --urls FILE a line per
# request of the method and the target as sent (for a benchmark that asks the same pages).
import argparse
import hashlib
import json
import re
import base64
import html
import http.server
import socketserver
import sys
import threading
import time
import urllib.parse

NS = ('xmlns="http://www.w3.org/2005/Atom" '
      'xmlns:d="http://schemas.microsoft.com/ado/2007/08/dataservices" '
      'xmlns:m="http://schemas.microsoft.com/ado/2007/08/dataservices/metadata"')

ap = argparse.ArgumentParser()
ap.add_argument('--web', default='/sites/team')
ap.add_argument('--library', default='Docs')
ap.add_argument('--folders', type=int, default=3)
ap.add_argument('--files', type=int, default=10)
ap.add_argument('--names', action='store_true')
ap.add_argument('--page-size', type=int, default=100)
ap.add_argument('--threshold', type=int, default=-1)
ap.add_argument('--versions', type=int, default=0)
ap.add_argument('--device-interval', type=int, default=1)
ap.add_argument('--device-pending', type=int, default=1)
ap.add_argument('--device-deny', action='store_true')
ap.add_argument('--user', default='')
ap.add_argument('--password', default='')
ap.add_argument('--throttle', type=int, default=0)
ap.add_argument('--retry-after', default='1')
ap.add_argument('--expire-after', type=int, default=-1)
ap.add_argument('--reject-after', type=int, default=-1)
ap.add_argument('--ntlm', action='store_true')
ap.add_argument('--rotate', action='store_true')
ap.add_argument('--sts', action='store_true')
ap.add_argument('--federated', action='store_true')
ap.add_argument('--expire-on-write', action='store_true')
ap.add_argument('--client-id', default='')
ap.add_argument('--dump', default='')
ap.add_argument('--log', default='')
ap.add_argument('--urls', default='')
ap.add_argument('--site', action='append', default=[])
ap.add_argument('--extra-sites', type=int, default=0)
ap.add_argument('--deny-site', default='')
ap.add_argument('--foreign-row', default='')
ap.add_argument('--site-title', default='Team Site')
ap.add_argument('--storage', default='1000')
ap.add_argument('--storage-fraction', default='0.25')
ap.add_argument('--cut', action='append', default=[])
args = ap.parse_args()
SITE_MODE = bool(args.site or args.extra_sites or args.deny_site or args.foreign_row)
SITES = [args.web] + args.site + ['/sites/s%03d' % i for i in range(args.extra_sites)]

LIB = args.web + '/' + args.library
LIST_ID = "guid'0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0'"
folders = {LIB: []}   # folder path -> child folder names
files = {LIB: []}     # folder path -> [(name, size, modified)]


def add_folder(parent, name):
    path = parent + '/' + name
    folders[parent].append(name)
    folders[path] = []
    files[path] = []
    return path


flist = [LIB]
for i in range(args.folders):
    parent = flist[(i // 10)] if i >= 10 else LIB
    flist.append(add_folder(parent, 'folder %04d' % i))
for i in range(args.files):
    where = flist[1 + i % args.folders] if args.folders else LIB
    files[where].append(('file %05d.bin' % i, (i * 7919) % 100000,
                         '2024-%02d-%02dT10:%02d:00Z' % (1 + i % 12, 1 + i % 28, i % 60)))
if args.names:
    odd = add_folder(LIB, "Odd 'quote' 100% #1 \u00dcn\u00efcode")
    files[odd].append(("it's 50% #2 \u00e9t\u00e9 & + .txt", 42, '2023-05-06T07:08:09Z'))
    files[odd].append(("plain's.txt", 7, '2023-05-06T07:08:09Z'))
    # Outside the library, so outside every list: renamed only by a move.
    LOOSE = args.web + '/Loose'
    folders[LOOSE] = []
    files[LOOSE] = [("loose's #1.txt", 3, '2023-05-06T07:08:09Z')]

if SITE_MODE:
    # Each site collection's web is a folder holding its library.
    for site in SITES:
        folders.setdefault(site, [])
        files.setdefault(site, [])
        if site != args.web:
            folders[site + '/' + args.library] = []
            files[site + '/' + args.library] = []
        folders[site].append(args.library)
    for site in args.site:
        lib = site + '/' + args.library
        odd = any(c in site for c in "'%#") or any(ord(c) > 127 for c in site)
        sub = add_folder(lib, "50% 'x' #2 \u00e9" if odd else 'f')
        files[sub].append(("it's #3 \u00fc.txt" if odd else 'a.txt', 11, '2023-01-02T03:04:05Z'))
        files[sub].append(('b.bin', 22, '2023-01-02T03:04:05Z'))
        files[lib].append(('c.txt', 5 + len(site), '2023-01-02T03:04:05Z'))


def site_of(path):
    # The site collection a decoded server-relative path lies in ('' for the host's root web).
    for site in sorted(SITES, key=len, reverse=True):
        if path == site or path.startswith(site + '/'):
            return site
    return '' if SITE_MODE else None


def search_answer(host, query):
    rows = ['http://%s%s' % (host, urllib.parse.quote(site)) for site in SITES]
    if args.foreign_row:
        rows.append(args.foreign_row)
    limit = int(query.get('RowLimit', '10'))
    start = int(query.get('StartRow', '0'))
    page = list(range(start, min(start + limit, len(rows))))
    if start > 0 and start <= len(rows) and page:
        page = [start - 1] + page
    log('%.3f SEARCH %d %d' % (time.time(), start, len(page)))
    out = []
    for i in page:
        cells = [('Rank', '%d.5' % (1000 - i), 'Edm.Double'), ('SiteId', '0000-%04d' % i, 'Edm.Guid'),
                 ('Path', rows[i], 'Edm.String'), ('Title', rows[i].rsplit('/', 1)[1], 'Edm.String')]
        out.append('<d:element m:type="SP.SimpleDataRow"><d:Cells>%s</d:Cells></d:element>' % ''.join(
            '<d:element m:type="SP.KeyValue"><d:Key>%s</d:Key><d:Value>%s</d:Value><d:ValueType>%s</d:ValueType>'
            '</d:element>' % (k, x(v), t) for (k, v, t) in cells))
    return ('<?xml version="1.0" encoding="utf-8"?><d:query %s m:type="Microsoft.Office.Server.Search.REST.'
            'SearchResult"><d:ElapsedTime m:type="Edm.Int32">3</d:ElapsedTime><d:PrimaryQueryResult m:type="'
            'Microsoft.Office.Server.Search.REST.QueryResult"><d:QueryId>fake</d:QueryId><d:RelevantResults m:type="'
            'Microsoft.Office.Server.Search.REST.RelevantResults"><d:Properties><d:element m:type="SP.KeyValue">'
            '<d:Key>Path</d:Key><d:Value>not a row</d:Value><d:ValueType>Edm.String</d:ValueType></d:element>'
            '</d:Properties><d:RowCount m:type="Edm.Int32">%d</d:RowCount><d:Table m:type="SP.SimpleDataTable">'
            '<d:Rows>%s</d:Rows></d:Table><d:TotalRows m:type="Edm.Int32">%d</d:TotalRows></d:RelevantResults>'
            '</d:PrimaryQueryResult></d:query>' % (NS, len(page), ''.join(out), len(rows)))


def denied(raw_path):
    if not args.deny_site:
        return False
    path = urllib.parse.unquote(urllib.parse.urlsplit(raw_path).path)
    return path == args.deny_site or path.startswith(args.deny_site + '/')


DIGEST = '0xFAKE,01 Jan 2024'
contents = {}   # file path -> bytes written by an upload
sessions = {}   # upload id -> [file path, bytes taken, sha256]


def write_dump():
    if not args.dump:
        return
    with open(args.dump + '.new', 'w', encoding='utf-8') as out:
        for folder in sorted(files):
            if folder != LIB and folder in folders:
                out.write('D\t%s\n' % folder)
            for (name, size, _) in files[folder]:
                out.write('F\t%s/%s\t%d\n' % (folder, name, size))
    import os
    os.replace(args.dump + '.new', args.dump)


write_dump()

state = {'sts': set(), 'cookies': set(), 'accepted': 0, 'throttled': 0, 'expired': False, 'tokens': set(), 'refresh': {args.password}}
lock = threading.RLock()
logfile = open(args.log, 'a', encoding='utf-8') if args.log else None
urlfile = open(args.urls, 'a', encoding='utf-8') if args.urls else None


def log(line):
    if logfile:
        with lock:
            logfile.write(line + '\n')
            logfile.flush()


def literal(raw):
    # An OData string literal as sent: percent-decoded, outer quotes, inner quotes doubled.
    text = urllib.parse.unquote(raw, errors='strict')
    if len(text) < 2 or text[0] != "'" or text[-1] != "'":
        return None
    inner = text[1:-1]
    if inner.replace("''", '').count("'"):
        return None
    return inner.replace("''", "'")


def x(text):
    return html.escape(text, quote=True)


def props(pairs):
    out = []
    for (name, value, kind) in pairs:
        t = ' m:type="%s"' % kind if kind else ''
        out.append('<d:%s%s>%s</d:%s>' % (name, t, x(str(value)), name))
    return '<content type="application/xml"><m:properties>%s</m:properties></content>' % ''.join(out)


folder_times = {}  # folder path -> (created, modified) as set through ValidateUpdateListItem


def utc_of_local(text):
    # A form value ("yyyy-MM-dd hh:mm:ss", local time) as the UTC time the server answers.
    return time.strftime('%Y-%m-%dT%H:%M:%SZ', time.gmtime(time.mktime(time.strptime(text, '%Y-%m-%d %H:%M:%S'))))


USERS = {7: 'Ada Owner', 9: 'Bob Editor'}


def user_entry(uid):
    return ('<?xml version="1.0" encoding="utf-8"?><entry %s><category term="SP.User"/>%s</entry>'
            % (NS, props([('Id', uid, 'Edm.Int32'), ('Title', USERS.get(uid, ''), None)])))


def list_item_fields(expand):
    # A file's list item: its fields, with the author's and editor's names inlined when asked.
    links = ''
    if 'Author' in expand:
        for (title, uid) in (('Author', 7), ('Editor', 9)):
            links += ('<link rel="http://schemas.microsoft.com/ado/2007/08/dataservices/related/%s" '
                      'type="application/atom+xml;type=entry" title="%s" href="Web/Lists(%s)/Items(1)/%s">'
                      '<m:inline><entry><category term="SP.Data.UserInfoItem"/>%s</entry></m:inline></link>'
                      % (title, title, html.escape(LIST_ID, quote=False), title,
                         props([('Id', uid, 'Edm.Int32'), ('Title', USERS[uid], None)])))
    tax = ''.join('<d:element m:type="SP.Taxonomy.TaxonomyFieldValue"><d:Label>%s</d:Label>'
                  '<d:TermGuid>0000-%d</d:TermGuid><d:WssId m:type="Edm.Int32">%d</d:WssId></d:element>'
                  % (label, i, i) for (i, label) in enumerate(('beta', 'gamma'), 1))
    return ('<?xml version="1.0" encoding="utf-8"?><entry %s><category term="SP.Data.DocsItem" '
            'scheme="http://schemas.microsoft.com/ado/2007/08/dataservices/scheme"/>'
            '<link rel="edit" href="Web/Lists(%s)/Items(1)"/>%s<content type="application/xml"><m:properties>'
            '<d:Keywords>alpha, beta</d:Keywords><d:TaxKeyword m:type="Collection(SP.Taxonomy.TaxonomyFieldValue)">'
            '%s</d:TaxKeyword><d:AuthorId m:type="Edm.Int32">7</d:AuthorId><d:EditorId m:type="Edm.Int32">9'
            '</d:EditorId><d:OData__UIVersionString>3.0</d:OData__UIVersionString></m:properties></content></entry>'
            % (NS, html.escape(LIST_ID, quote=False), links, tax))


def folder_entry(path):
    name = path.rsplit('/', 1)[1]
    (created, modified) = folder_times.get(path, ('2020-01-02T03:04:05Z', '2021-02-03T04:05:06Z'))
    return '<entry><category term="SP.Folder"/>%s</entry>' % props([
        ('Name', name, None), ('ServerRelativeUrl', path, None),
        ('TimeCreated', created, 'Edm.DateTime'),
        ('TimeLastModified', modified, 'Edm.DateTime')])


def file_entry(folder, item):
    (name, size, modified) = item
    return '<entry><category term="SP.File"/>%s</entry>' % props([
        ('Name', name, None), ('ServerRelativeUrl', folder + '/' + name, None),
        ('Length', size, 'Edm.Int64'), ('TimeCreated', '2019-01-01T00:00:00Z', 'Edm.DateTime'),
        ('TimeLastModified', modified, 'Edm.DateTime')])


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'
    disable_nagle_algorithm = True

    def log_message(self, *a):
        pass

    def answer(self, status, body=b'', headers=(), ctype='application/atom+xml;charset=utf-8'):
        if isinstance(body, str):
            body = body.encode('utf-8')
        # Logged before the answer leaves, so that a client that has the answer finds its line.
        log('%.3f %s %s %d' % (time.time(), self.command, self.target, status))
        if urlfile:
            with lock:
                urlfile.write('%s %s\n' % (self.command, self.path))
                urlfile.flush()
        self.send_response(status)
        self.send_header('Content-Type', ctype)
        self.send_header('Content-Length', str(len(body)))
        for (k, v) in headers:
            self.send_header(k, v)
        self.end_headers()
        self.wfile.write(body)

    def error(self, status, code, message, headers=()):
        body = ('<?xml version="1.0" encoding="utf-8"?><m:error xmlns:m="http://schemas.microsoft.com/ado/2007/08/'
                'dataservices/metadata"><m:code>%s</m:code><m:message xml:lang="en-US">%s</m:message></m:error>'
                % (x(code), x(message)))
        self.answer(status, body, headers, ctype='application/xml;charset=utf-8')

    def signed_in(self):
        auth = self.headers.get('Authorization', '')
        if args.ntlm:
            if auth.startswith('NTLM '):
                try:
                    if base64.b64decode(auth[5:]).startswith(b'NTLMSSP\x00\x01\x00\x00\x00'):
                        log('%.3f %s %s ntlm-negotiate' % (time.time(), self.command, self.target))
                except Exception:
                    pass
            return False
        good = False
        if args.sts:
            cookies = self.headers.get('Cookie', '')
            good = any(c.strip() in state['cookies'] for c in cookies.split(';') if c.strip().startswith('FedAuth='))
            auth = ''
        elif args.user == '' and args.password == '':
            good = True
        elif auth.startswith('Basic '):
            try:
                good = base64.b64decode(auth[6:]).decode('utf-8') == args.user + ':' + args.password
            except Exception:
                good = False
        elif auth.startswith('Bearer '):
            good = auth[7:] in state['tokens']
        if not good:
            return False
        with lock:
            state['accepted'] += 1
            n = state['accepted']
            if args.reject_after >= 0 and n > args.reject_after:
                return False
            if args.expire_after >= 0 and n > args.expire_after and not state['expired']:
                state['expired'] = True
                return False
        return True

    def unauthorized(self):
        self.error(401, '-2147024891, System.UnauthorizedAccessException', 'Access denied.',
                   [('WWW-Authenticate', 'NTLM')] if args.ntlm else ())

    def do_POST(self):
        self.target = urllib.parse.unquote(self.path)
        length = int(self.headers.get('Content-Length', '0') or 0)
        body = self.rfile.read(length) if length else b''
        path = urllib.parse.urlsplit(self.path).path
        if path == '/GetUserRealm.srf' and args.sts:
            login = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query).get('login', [''])[0]
            if args.federated and login == args.user:
                return self.answer(200, '<RealmInfo Success="true"><NameSpaceType>Federated</NameSpaceType>'
                                   '<STSAuthURL>http://%s/adfs/services/trust/2005/usernamemixed</STSAuthURL>'
                                   '</RealmInfo>' % self.headers.get('Host', ''), ctype='application/xml')
            return self.answer(200, '<RealmInfo Success="true"><NameSpaceType>Managed</NameSpaceType></RealmInfo>',
                               ctype='application/xml')
        if path == '/adfs/services/trust/2005/usernamemixed' and args.sts and args.federated:
            text = body.decode('utf-8', 'replace')
            user = re.search(r'<o:Username><!\[CDATA\[(.*?)\]\]></o:Username>', text, re.S)
            password = re.search(r'<o:Password><!\[CDATA\[(.*?)\]\]></o:Password>', text, re.S)
            if user and password and user.group(1) == args.user and password.group(1) == args.password and \
                    'urn:federation:MicrosoftOnline' in text:
                assertion = '_a%d' % int(time.time() * 1000000)
                with lock:
                    state.setdefault('assertions', set()).add(assertion)
                log('%.3f ASSERTION issued' % time.time())
                return self.answer(200, '<s:Envelope xmlns:s="http://www.w3.org/2003/05/soap-envelope" '
                                   'xmlns:t="http://schemas.xmlsoap.org/ws/2005/02/trust"><s:Body>'
                                   '<t:RequestSecurityTokenResponse><t:RequestedSecurityToken>'
                                   '<saml:Assertion xmlns:saml="urn:oasis:names:tc:SAML:1.0:assertion" '
                                   'AssertionID="%s" Issuer="fake-adfs"><saml:Conditions/>'
                                   '</saml:Assertion></t:RequestedSecurityToken>'
                                   '</t:RequestSecurityTokenResponse></s:Body></s:Envelope>' % assertion,
                                   ctype='application/soap+xml')
            return self.answer(200, '<s:Envelope xmlns:s="http://www.w3.org/2003/05/soap-envelope"><s:Body>'
                               '<s:Fault><s:Reason><s:Text xml:lang="en-US">ID3242: not authenticated</s:Text>'
                               '</s:Reason></s:Fault></s:Body></s:Envelope>', ctype='application/soap+xml')
        if path == '/extSTS.srf' and args.sts:
            text = body.decode('utf-8', 'replace')
            user = re.search(r'<o:Username><!\[CDATA\[(.*?)\]\]></o:Username>', text, re.S)
            password = re.search(r'<o:Password><!\[CDATA\[(.*?)\]\]></o:Password>', text, re.S)
            issued = re.search(r'<saml:Assertion [^>]*AssertionID="([^"]+)"', text)
            with lock:
                known = issued is not None and issued.group(1) in state.get('assertions', set())
            if args.federated:
                good = known
            else:
                good = user and password and user.group(1) == args.user and password.group(1) == args.password
            if good:
                token = 't=' + base64.b32encode(('s%f' % time.time()).encode()).decode().strip('=')
                with lock:
                    state['sts'].add(token)
                return self.answer(200, '<S:Envelope xmlns:S="http://www.w3.org/2003/05/soap-envelope" '
                                   'xmlns:wst="http://schemas.xmlsoap.org/ws/2005/02/trust" '
                                   'xmlns:wsse="http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-'
                                   'secext-1.0.xsd"><S:Body><wst:RequestSecurityTokenResponse>'
                                   '<wst:RequestedSecurityToken><wsse:BinarySecurityToken Id="Compact0">%s'
                                   '</wsse:BinarySecurityToken></wst:RequestedSecurityToken>'
                                   '</wst:RequestSecurityTokenResponse></S:Body></S:Envelope>' % token,
                                   ctype='application/soap+xml')
            return self.answer(200, '<S:Envelope xmlns:S="http://www.w3.org/2003/05/soap-envelope"><S:Body>'
                               '<S:Fault><S:Reason><S:Text xml:lang="en-US">Authentication Failure</S:Text>'
                               '</S:Reason></S:Fault></S:Body></S:Envelope>', ctype='application/soap+xml')
        if path == '/_forms/default.aspx' and args.sts:
            token = body.decode('ascii', 'replace')
            with lock:
                known = token in state['sts']
                cookie = 'FedAuth=' + base64.b32encode(('c%f' % time.time()).encode()).decode().strip('=')
                if known:
                    state['cookies'].add(cookie)
            if not known:
                return self.answer(403, 'no', ctype='text/plain')
            return self.answer(302, '', [('Set-Cookie', 'rtFa=rt%s; path=/; secure; HttpOnly' % cookie[8:16]),
                                         ('Set-Cookie', cookie + '; path=/; secure; HttpOnly'),
                                         ('Location', '/')], ctype='text/plain')
        if path == '/_devicecode':
            form = urllib.parse.parse_qs(body.decode('ascii', 'replace'))
            if form.get('client_id', [''])[0] != args.client_id or not form.get('scope', [''])[0]:
                return self.answer(400, '{"error":"invalid_client"}', ctype='application/json')
            with lock:
                state['codes'] = state.get('codes', 0) + 1
                n = state['codes']
                state.setdefault('devices', {})['dc-%d' % n] = args.device_pending
            log('%.3f DEVICECODE FAKE-%04d' % (time.time(), n))
            return self.answer(200, json.dumps({
                'device_code': 'dc-%d' % n, 'user_code': 'FAKE-%04d' % n,
                'verification_uri': 'http://%s/_device' % self.headers.get('Host', ''), 'expires_in': 900,
                'interval': args.device_interval, 'message': 'Enter FAKE-%04d.' % n}), ctype='application/json')
        if path == '/_token' and b'device_code' in body:
            form = urllib.parse.parse_qs(body.decode('ascii', 'replace'))
            code = form.get('device_code', [''])[0]
            if form.get('client_id', [''])[0] != args.client_id or \
                    form.get('grant_type', [''])[0] != 'urn:ietf:params:oauth:grant-type:device_code':
                return self.answer(400, '{"error":"invalid_client"}', ctype='application/json')
            with lock:
                devices = state.setdefault('devices', {})
                if code not in devices:
                    return self.answer(400, '{"error":"expired_token"}', ctype='application/json')
                if devices[code] > 0:
                    devices[code] -= 1
                    return self.answer(400, '{"error":"authorization_pending"}', ctype='application/json')
                del devices[code]
                if args.device_deny:
                    return self.answer(400, '{"error":"authorization_declined"}', ctype='application/json')
                token = base64.b32encode(('d%f' % time.time()).encode()).decode().strip('=')
                fresh = 'R+&=dev/%s' % token[:10]
                state['tokens'].add(token)
                state['refresh'].add(fresh)
            log('%.3f DEVICETOKEN %s' % (time.time(), code))
            return self.answer(200, json.dumps({'access_token': token, 'token_type': 'Bearer', 'expires_in': 3600,
                                                'refresh_token': fresh}), ctype='application/json')
        if path == '/_token':
            form = urllib.parse.parse_qs(body.decode('ascii', 'replace'))
            given = form.get('refresh_token', [''])[0]
            if form.get('client_id', [''])[0] != args.client_id:
                return self.answer(400, '{"error":"invalid_client"}', ctype='application/json')
            with lock:
                known = given in state['refresh']
                if known and args.rotate:
                    state['refresh'].discard(given)
            if not known or form.get('grant_type', [''])[0] != 'refresh_token':
                return self.answer(400, '{"error":"invalid_grant"}', ctype='application/json')
            token = base64.b32encode(('t%f' % time.time()).encode()).decode().strip('=')
            extra = ''
            with lock:
                state['tokens'].add(token)
                if args.rotate:
                    fresh = 'R+&=%d/%s' % (len(state['tokens']), token[:8])
                    state['refresh'].add(fresh)
                    extra = ',"refresh_token":"%s"' % fresh
            return self.answer(200, '{"access_token":"%s","token_type":"Bearer","expires_in":3600%s}' % (token, extra),
                               ctype='application/json')
        if not self.signed_in() or denied(self.path):
            return self.unauthorized()
        web = site_of(urllib.parse.unquote(path)) if SITE_MODE else args.web
        base = urllib.parse.quote(web or '') + '/_api/Web/'
        if web is not None and path.startswith(base):
            return self.write(urllib.parse.unquote(path[len(base):]), body)
        if path.endswith('/_api/contextinfo'):
            site = urllib.parse.unquote(path[:-len('/_api/contextinfo')])
            web = site_of(site) if SITE_MODE else (args.web if site == args.web or site.startswith(args.web + '/')
                                                    else None)
            if web is None:
                return self.error(404, '-2147024894, System.IO.FileNotFoundException', 'Not found.')
            host = 'http://%s' % self.headers.get('Host', '')
            return self.answer(200, '<?xml version="1.0" encoding="utf-8"?><d:GetContextWebInformation %s>'
                               '<d:FormDigestValue>0xFAKE,01 Jan 2024</d:FormDigestValue>'
                               '<d:WebFullUrl>%s%s</d:WebFullUrl></d:GetContextWebInformation>'
                               % (NS, x(host), x(urllib.parse.quote(web))), ctype='application/xml')
        self.error(400, '-1, Microsoft.SharePoint.Client.InvalidClientQueryException', 'Unknown call.')

    def target_of(self, call):
        query = {}
        for part in urllib.parse.urlsplit(self.path).query.split('&'):
            if '=' in part:
                k, v = part.split('=', 1)
                query[urllib.parse.unquote(k)] = v
        for (marker, is_folder) in (('GetFolderByServerRelativeUrl(@v)', True),
                                    ('GetFolderByServerRelativePath(decodedurl=@v)', True),
                                    ('GetFileByServerRelativeUrl(@v)', False),
                                    ('GetFileByServerRelativePath(decodedurl=@v)', False)):
            if call.startswith(marker):
                return (literal(query.get('@v', '')), is_folder, call[len(marker):])
        return (None, False, '')

    def write(self, call, body):
        with lock:
            expire = args.expire_on_write and not state.get('write_expired')
            state['write_expired'] = True
        if expire:
            return self.unauthorized()
        if self.headers.get('X-RequestDigest', '') != DIGEST:
            return self.error(403, '-2130575252, Microsoft.SharePoint.SPException',
                              'The security validation for this page is invalid.')
        if call == 'folders':
            return self.make_folder(body)
        target, is_folder, rest = self.target_of(call)
        if target is None:
            return self.error(400, '-1, Microsoft.SharePoint.Client.InvalidClientQueryException', 'Unknown call.')
        method = self.headers.get('X-HTTP-Method', '')
        if rest == '/ListItemAllFields/ValidateUpdateListItem':
            return self.validate_update(target, is_folder, body)
        if rest == '/ListItemAllFields' and method == 'MERGE':
            return self.merge(target, is_folder, body)
        if rest.startswith("/MoveTo(newurl='") and rest.endswith("')"):
            new = rest[len("/MoveTo(newurl='"):-2]
            if new.replace("''", '').count("'"):
                return self.error(400, '-1, Microsoft.SharePoint.Client.InvalidClientQueryException',
                                  'The expression is not valid.')
            return self.move(target, is_folder, new.replace("''", "'"), 'MOVETO')
        chunk = re.fullmatch(r"/(startupload|continueupload|finishupload|cancelupload)\(uploadId=guid'([0-9a-f-]+)'"
                             r"(?:,fileOffset=(\d+))?\)", rest)
        if chunk and not is_folder:
            return self.chunk(target, chunk.group(1), chunk.group(2), chunk.group(3), body)
        parent, _, name = target.rpartition('/')
        with lock:
            if method == 'DELETE' and rest in ('', '/recycle()') and self.headers.get('IF-MATCH') == '*':
                if is_folder:
                    if target not in folders or target == LIB:
                        return self.error(404, '-2147024894, System.IO.FileNotFoundException', 'Not found.')
                    for f in [f for f in folders if f == target or f.startswith(target + '/')]:
                        folders.pop(f, None)
                        files.pop(f, None)
                    if name in folders.get(parent, []):
                        folders[parent].remove(name)
                else:
                    items = [i for i in files.get(parent, []) if i[0] == name]
                    if not items:
                        return self.error(404, '-2130575338, Microsoft.SharePoint.SPException', 'File Not Found.')
                    files[parent].remove(items[0])
                write_dump()
                log('%.3f %s %s %s' % (time.time(), 'DELETE' if rest == '' else 'RECYCLE', target, 'done'))
                return self.answer(200, '')
            if is_folder and rest.startswith("/Files/AddStubUsingPath(decodedurl='") and \
                    rest.endswith("',overwrite=false)"):
                stub = rest[len("/Files/AddStubUsingPath(decodedurl='"):-len("',overwrite=false)")]
                if stub.replace("''", '').count("'"):
                    return self.error(400, '-1, Microsoft.SharePoint.Client.InvalidClientQueryException',
                                      'The expression is not valid.')
                stub = stub.replace("''", "'")
                if target not in folders:
                    return self.error(404, '-2147024894, System.IO.FileNotFoundException', 'Not found.')
                if '/' in stub or stub in ('', '.', '..'):
                    return self.error(400, '-2130575245, Microsoft.SharePoint.SPException', 'Bad name.')
                if any(i[0] == stub for i in files[target]):
                    return self.error(400, '-2130575257, Microsoft.SharePoint.SPException', 'The file exists.')
                files[target].append((stub, 0, '2024-06-01T00:00:00Z'))
                write_dump()
                return self.answer(200, '')
            if not is_folder and rest == '/$value' and method == 'PUT':
                items = [i for i in files.get(parent, []) if i[0] == name]
                if not items:
                    return self.error(404, '-2130575338, Microsoft.SharePoint.SPException', 'File Not Found.')
                files[parent][files[parent].index(items[0])] = (name, len(body), items[0][2])
                if len(body) <= 1024 * 1024:
                    contents[target] = body
                else:
                    contents.pop(target, None)
                write_dump()
                log('%.3f PUT %s %d %s' % (time.time(), target, len(body), hashlib.sha256(body).hexdigest()))
                return self.answer(200, '')
        self.error(400, '-1, Microsoft.SharePoint.Client.InvalidClientQueryException', 'Unknown call.')

    def make_folder(self, body):
        try:
            meta = json.loads(body.decode('ascii'))
            path = meta['ServerRelativeUrl']
            assert meta['__metadata']['type'] == 'SP.Folder'
        except Exception:
            return self.error(400, '-1, Microsoft.SharePoint.Client.InvalidClientQueryException', 'Bad body.')
        parent, _, name = path.rstrip('/').rpartition('/')
        with lock:
            if parent not in folders:
                return self.error(404, '-2147024894, System.IO.FileNotFoundException', 'Not found.')
            if name in ('', '.', '..'):
                return self.error(400, '-2130575245, Microsoft.SharePoint.SPException', 'Bad name.')
            made = path.rstrip('/') not in folders
            if made:
                add_folder(parent, name)
                write_dump()
        log('%.3f MKDIR %s %s' % (time.time(), path.rstrip('/'), 'made' if made else 'there'))
        return self.answer(201, folder_entry(path.rstrip('/')))

    def move(self, target, is_folder, new, what):
        parent, _, name = target.rpartition('/')
        nparent, _, nname = new.rpartition('/')
        with lock:
            if nparent not in folders:
                return self.error(404, '-2147024894, System.IO.FileNotFoundException', 'Not found.')
            if any(i[0] == nname for i in files[nparent]) or nname in folders[nparent]:
                return self.error(400, '-2130575257, Microsoft.SharePoint.SPException', 'The file exists.')
            if is_folder:
                if target not in folders or target == LIB or new.startswith(target + '/'):
                    return self.error(404, '-2147024894, System.IO.FileNotFoundException', 'Not found.')
                for f in [f for f in list(folders) if f == target or f.startswith(target + '/')]:
                    g = new + f[len(target):]
                    folders[g] = folders.pop(f)
                    files[g] = files.pop(f)
                for c in [c for c in list(contents) if c.startswith(target + '/')]:
                    contents[new + c[len(target):]] = contents.pop(c)
                folders[parent].remove(name)
                folders[nparent].append(nname)
            else:
                items = [i for i in files.get(parent, []) if i[0] == name]
                if not items:
                    return self.error(404, '-2130575338, Microsoft.SharePoint.SPException', 'File Not Found.')
                files[parent].remove(items[0])
                files[nparent].append((nname,) + items[0][1:])
                if target in contents:
                    contents[new] = contents.pop(target)
            write_dump()
        log('%.3f %s %s -> %s' % (time.time(), what, target, new))
        return self.answer(200, '')

    def validate_update(self, target, is_folder, body):
        try:
            form = json.loads(body.decode('ascii'))
            values = dict((v['FieldName'], v['FieldValue']) for v in form['formValues'])
            assert form['bNewDocumentUpdate'] is False
            for v in values.values():
                time.strptime(v, '%Y-%m-%d %H:%M:%S')
        except Exception:
            return self.error(400, '-1, Microsoft.SharePoint.Client.InvalidClientQueryException', 'Bad body.')
        parent, _, name = target.rpartition('/')
        with lock:
            known = target in folders if is_folder else any(i[0] == name for i in files.get(parent, []))
        if not known or not target.startswith(LIB + '/'):
            return self.error(404, '-2147024894, System.IO.FileNotFoundException', 'Not found.')
        if is_folder:
            with lock:
                (created, modified) = folder_times.get(target, ('2020-01-02T03:04:05Z', '2021-02-03T04:05:06Z'))
                if 'Created' in values:
                    created = utc_of_local(values['Created'])
                if 'Modified' in values:
                    modified = utc_of_local(values['Modified'])
                folder_times[target] = (created, modified)
        log('%.3f TIMES %s Created=%s|Modified=%s' % (time.time(), target, values.get('Created', ''),
                                                       values.get('Modified', '')))
        return self.answer(200, '<?xml version="1.0" encoding="utf-8"?><d:ValidateUpdateListItem %s/>' % NS,
                           ctype='application/xml')

    def merge(self, target, is_folder, body):
        if not (target.startswith(LIB + '/')) or self.headers.get('IF-MATCH') != '*':
            return self.error(404, '-2147024894, System.IO.FileNotFoundException', 'Not found.')
        try:
            meta = json.loads(body.decode('ascii'))
            assert meta['__metadata']['type'] == 'SP.Data.DocsItem'
            name = meta['FileLeafRef']
            assert meta['Title'] == name
        except Exception:
            return self.error(400, '-1, Microsoft.SharePoint.Client.InvalidClientQueryException', 'Bad body.')
        if '/' in name or name in ('', '.', '..'):
            return self.error(400, '-2130575245, Microsoft.SharePoint.SPException', 'Bad name.')
        return self.move(target, is_folder, target.rpartition('/')[0] + '/' + name, 'MERGE')

    def chunk(self, target, step, upload, offset, body):
        parent, _, name = target.rpartition('/')
        with lock:
            items = [i for i in files.get(parent, []) if i[0] == name]
            if not items:
                return self.error(404, '-2130575338, Microsoft.SharePoint.SPException', 'File Not Found.')
            if step == 'cancelupload':
                sessions.pop(upload, None)
                log('%.3f CANCELUPLOAD %s' % (time.time(), target))
                return self.answer(200, '')
            if step == 'startupload':
                if upload in sessions or offset is not None:
                    return self.error(400, '-1, Microsoft.SharePoint.Client.InvalidClientQueryException', 'Bad.')
                sessions[upload] = [target, 0, hashlib.sha256()]
            session = sessions.get(upload)
            if session is None or session[0] != target or (step != 'startupload' and int(offset) != session[1]):
                return self.error(400, '-2147018894, Microsoft.SharePoint.SPException', 'The upload is unknown.')
            session[1] += len(body)
            session[2].update(body)
            log('%.3f CHUNK %s %s %d' % (time.time(), step[:-6], target, len(body)))
            if step == 'finishupload':
                sessions.pop(upload)
                files[parent][files[parent].index(items[0])] = (name, session[1], items[0][2])
                contents.pop(target, None)
                write_dump()
                log('%.3f FINISHED %s %d %s' % (time.time(), target, session[1], session[2].hexdigest()))
                return self.answer(200, '<?xml version="1.0" encoding="utf-8"?>'
                                   + file_entry(parent, files[parent][-1]).replace('<entry>', '<entry %s>' % NS, 1))
            tag = 'StartUpload' if step == 'startupload' else 'ContinueUpload'
        return self.answer(200, '<?xml version="1.0" encoding="utf-8"?><d:%s xmlns:d="http://schemas.microsoft.com/'
                           'ado/2007/08/dataservices" xmlns:m="http://schemas.microsoft.com/ado/2007/08/dataservices/'
                           'metadata" m:type="Edm.Int64">%d</d:%s>' % (tag, session[1], tag), ctype='application/xml')

    def threshold_error(self):
        return self.error(500, '-2147024860, Microsoft.SharePoint.SPQueryThrottledException',
                          'The attempted operation is prohibited because it exceeds the list view threshold.')

    def list_items(self, query):
        top = int(urllib.parse.unquote(query.get('$top', '100')))
        if urllib.parse.unquote(query.get('$orderby', '')) != 'Id asc':
            return self.error(400, '-1, Microsoft.SharePoint.Client.InvalidClientQueryException', 'Unordered.')
        if 0 <= args.threshold < top:
            return self.threshold_error()
        after = 0
        token = urllib.parse.unquote(query.get('$skiptoken', ''))
        if token:
            m = re.fullmatch(r'Paged=TRUE&p_ID=(\d+)', token)
            if not m:
                return self.error(400, '-1, Microsoft.SharePoint.Client.InvalidClientQueryException', 'Bad token.')
            after = int(m.group(1))
        with lock:
            items = library_items()
        page = [(i, item) for (i, item) in enumerate(items, 1) if i > after][:top]
        out = []
        for (i, (kind, folder, data)) in page:
            if kind == 'folder':
                inline = folder_entry(folder + '/' + data)
                link = 'Folder'
            else:
                inline = file_entry(folder, data)
                link = 'File'
            out.append('<entry><link rel="http://schemas.microsoft.com/ado/2007/08/dataservices/related/%s" '
                       'type="application/atom+xml;type=entry" title="%s" href="Web/Lists(%s)/Items(%d)/%s">'
                       '<m:inline>%s</m:inline></link>%s</entry>'
                       % (link, link, html.escape(LIST_ID, quote=False), i, link, inline, props([
                           ('Id', i, 'Edm.Int32'), ('FileSystemObjectType', 1 if kind == 'folder' else 0, 'Edm.Int32'),
                           ('FileDirRef', folder, None),
                           ('Modified', data[2] if kind == 'file' else '2021-02-03T04:05:06Z', 'Edm.DateTime')])))
        nxt = ''
        if page and page[-1][0] < len(items):
            q = [(k, v) for (k, v) in query.items() if k != '$skiptoken'] + \
                [('%24skiptoken', urllib.parse.quote('Paged=TRUE&p_ID=%d' % page[-1][0], safe=''))]
            href = 'http://%s%s?%s' % (self.headers.get('Host', ''), urllib.parse.urlsplit(self.path).path,
                                       '&'.join(k + '=' + v for (k, v) in q))
            nxt = '<link rel="next" href="%s"/>' % x(href)
        log('%.3f LISTPAGE %d %d' % (time.time(), after, len(page)))
        self.answer(200, '<?xml version="1.0" encoding="utf-8"?><feed %s><title type="text"/>%s%s</feed>'
                    % (NS, ''.join(out), nxt))

    def do_GET(self):
        self.target = urllib.parse.unquote(self.path)
        if not self.signed_in() or denied(self.path):
            return self.unauthorized()
        if any(c in self.target for c in args.cut):
            log('%.3f CUT %s' % (time.time(), self.target))
            self.close_connection = True
            return
        split = urllib.parse.urlsplit(self.path)
        usage_web = site_of(urllib.parse.unquote(split.path)) if SITE_MODE else args.web
        if usage_web is not None and split.path == urllib.parse.quote(usage_web) + '/_api/site/usage':
            return self.answer(200, '<?xml version="1.0" encoding="utf-8"?><d:Usage %s m:type="SP.UsageInfo">'
                               '<d:Bandwidth m:type="Edm.Int64">0</d:Bandwidth><d:DiscussionStorage m:type="Edm.Int64">'
                               '0</d:DiscussionStorage><d:Hits m:type="Edm.Int64">0</d:Hits><d:Storage m:type='
                               '"Edm.Int64">%s</d:Storage><d:StoragePercentageUsed m:type="Edm.Double">%s'
                               '</d:StoragePercentageUsed><d:Visits m:type="Edm.Int64">0</d:Visits></d:Usage>'
                               % (NS, x(args.storage), x(args.storage_fraction)), ctype='application/xml')
        if SITE_MODE and split.path == '/_api/search/query':
            query = {}
            for part in split.query.split('&'):
                if '=' in part:
                    k, v = part.split('=', 1)
                    query[urllib.parse.unquote(k)] = urllib.parse.unquote(v)
            if query.get('querytext') != "'contentclass:sts_site'":
                return self.error(400, '-1, Microsoft.Office.Server.Search.REST.SearchServiceException', 'Bad query.')
            return self.answer(200, search_answer(self.headers.get('Host', ''), query), ctype='application/xml')
        web = site_of(urllib.parse.unquote(split.path)) if SITE_MODE else args.web
        base = urllib.parse.quote(web or '') + '/_api/Web/'
        if web is None or not split.path.startswith(base):
            return self.error(404, '-2147024894, System.IO.FileNotFoundException', 'Not found.')
        call = urllib.parse.unquote(split.path[len(base):])
        query = {}
        for part in split.query.split('&'):
            if '=' in part:
                k, v = part.split('=', 1)
                query[urllib.parse.unquote(k)] = v
        if call == 'Lists(%s)/Items' % LIST_ID:
            return self.list_items(query)
        if call == '':
            return self.answer(200, '<?xml version="1.0" encoding="utf-8"?><entry %s><category term="SP.Web"/>%s'
                               '</entry>' % (NS, props([('Title', args.site_title, None)])))
        user = re.fullmatch(r'GetUserById\((\d+)\)/?', call)
        if user:
            if int(user.group(1)) not in USERS:
                return self.error(404, '-2146232832, Microsoft.SharePoint.SPException', 'User cannot be found.')
            return self.answer(200, user_entry(int(user.group(1))))
        if call == 'webs':
            return self.answer(200, '<?xml version="1.0" encoding="utf-8"?><feed %s></feed>' % NS)
        for (marker, is_folder) in (('GetFolderByServerRelativeUrl(@v)', True),
                                    ('GetFolderByServerRelativePath(decodedurl=@v)', True),
                                    ('GetFileByServerRelativeUrl(@v)', False),
                                    ('GetFileByServerRelativePath(decodedurl=@v)', False)):
            if call.startswith(marker):
                rest = call[len(marker):]
                target = literal(query.get('@v', ''))
                if target is None:
                    return self.error(400, '-1, Microsoft.SharePoint.Client.InvalidClientQueryException',
                                      'The expression is not valid.')
                if 'Url(' in marker and ('%' in target or '#' in target):
                    return self.error(400, '-2130575257, Microsoft.SharePoint.SPException',
                                      'The URL is not valid for this call.')
                return self.listing(target, is_folder, '' if rest == '/' else rest, query)
        self.error(400, '-1, Microsoft.SharePoint.Client.InvalidClientQueryException', 'Unknown call.')

    def listing(self, target, is_folder, rest, query):
        name = target.rsplit('/', 1)[-1]
        if is_folder and name == 'Huge':
            return self.answer(200, b'<feed>' + b' ' * (50 * 1024 * 1024) + b'</feed>')
        if is_folder and name == 'Endless':
            self.send_response(200)
            self.send_header('Content-Type', 'application/atom+xml')
            self.send_header('Content-Length', '1000000')
            self.end_headers()
            self.wfile.write(b'<feed>')
            self.wfile.flush()
            log('%.3f %s %s endless' % (time.time(), self.command, self.target))
            try:
                self.rfile.read(1)  # until the client gives up and closes
            except Exception:
                pass
            self.close_connection = True
            return
        if rest in ('/Folders', '/Files') and (target == LIB or target.startswith(LIB + '/')) and \
                0 <= args.threshold < len(library_items()):
            return self.threshold_error()
        if rest in ('/Folders', '/Files'):
            with lock:
                throttle = state['throttled'] < args.throttle
                if throttle:
                    state['throttled'] += 1
                    n = state['throttled']
            if throttle:
                return self.answer(429 if n % 2 else 503, 'busy', [('Retry-After', args.retry_after)],
                                   ctype='text/plain')
        if rest == '/ListItemAllFields':
            known = target in folders if is_folder else any(
                i[0] == target.rpartition('/')[2] for i in files.get(target.rpartition('/')[0], []))
            if not known or not (target == LIB or target.startswith(LIB + '/')):
                return self.error(404, '-2147024894, System.IO.FileNotFoundException', 'Not found.')
            if not is_folder and 'AuthorId' in urllib.parse.unquote(query.get('$select', '')):
                return self.answer(200, list_item_fields(urllib.parse.unquote(query.get('$expand', ''))))
            return self.answer(200, '<?xml version="1.0" encoding="utf-8"?><entry %s><category term="SP.Data.DocsItem" '
                               'scheme="http://schemas.microsoft.com/ado/2007/08/dataservices/scheme"/>'
                               '<link rel="edit" href="Web/Lists(%s)/Items(1)"/>'
                               '<content type="application/xml"><m:properties/></content></entry>'
                               % (NS, html.escape(LIST_ID, quote=False)))
        if not is_folder:
            folder, _, fname = target.rpartition('/')
            for item in files.get(folder, []):
                if item[0] == fname:
                    if rest == '/Versions':
                        log('%.3f VERSIONS %s' % (time.time(), target))
                        entries = ''.join('<entry>%s</entry>' % props([('ID', j * 512, 'Edm.Int32'),
                                                                       ('Length', 10 * j, 'Edm.Int64')])
                                          for j in range(1, args.versions + 1))
                        return self.answer(200, '<?xml version="1.0" encoding="utf-8"?><feed %s>%s</feed>'
                                           % (NS, entries))
                    if rest in ('/Author', '/ModifiedBy'):
                        return self.answer(200, user_entry(7 if rest == '/Author' else 9))
                    if rest == '/$value':
                        return self.answer(200, contents.get(target, b'x' * item[1]),
                                           ctype='application/octet-stream')
                    if rest == '':
                        return self.answer(200, '<?xml version="1.0" encoding="utf-8"?>'
                                           + file_entry(folder, item).replace('<entry>', '<entry %s>' % NS, 1))
            return self.error(404, '-2130575338, Microsoft.SharePoint.SPException', 'File Not Found.')
        if target not in folders:
            return self.error(404, '-2147024894, System.IO.FileNotFoundException', 'File Not Found.')
        if rest == '':
            return self.answer(200, '<?xml version="1.0" encoding="utf-8"?>'
                               + folder_entry(target).replace('<entry>', '<entry %s>' % NS, 1))
        if rest == '/Folders':
            entries = [folder_entry(target + '/' + n) for n in folders[target]]
        elif rest == '/Files':
            entries = [file_entry(target, item) for item in files[target]]
        else:
            return self.error(400, '-1, Microsoft.SharePoint.Client.InvalidClientQueryException', 'Unknown call.')
        skip = int(urllib.parse.unquote(query.get('$skiptoken', '0')) or 0)
        page = entries[skip:skip + args.page_size]
        nxt = ''
        if skip + args.page_size < len(entries):
            q = [(k, v) for (k, v) in query.items() if k != '$skiptoken'] + [('$skiptoken', str(skip + args.page_size))]
            href = 'http://%s%s?%s' % (self.headers.get('Host', ''), urllib.parse.urlsplit(self.path).path,
                                       '&'.join(k + '=' + v for (k, v) in q))
            nxt = '<link rel="next" href="%s"/>' % x(href)
        self.answer(200, '<?xml version="1.0" encoding="utf-8"?><feed %s><title type="text"/>%s%s</feed>'
                    % (NS, ''.join(page), nxt))


def library_items():
    # Every folder and file below the library, in a fixed order: (kind, parent, name or item).
    out = []
    for folder in sorted(f for f in folders if f == LIB or f.startswith(LIB + '/')):
        for name in folders[folder]:
            out.append(('folder', folder, name))
        for item in files[folder]:
            out.append(('file', folder, item))
    return out


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


# Outside the library, asked for directly by the tests of the answer limits.
for special in ('Huge', 'Endless'):
    folders[args.web + '/' + special] = []
    files[args.web + '/' + special] = []

server = Server(('127.0.0.1', 0), Handler)
sys.stdout.write('sharepoint-fake listening on 127.0.0.1:%d\nsharepoint-fake ready\n' % server.server_address[1])
sys.stdout.flush()
server.serve_forever()

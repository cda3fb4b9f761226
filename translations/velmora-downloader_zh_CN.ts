<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>FinishedRun</name>
    <message>
        <source>%1
The pages are in %2</source>
        <translation>%1
各页保存在 %2</translation>
    </message>
</context>
<context>
    <name>QCommandLineParser</name>
    <message>
        <source>Usage: %1</source>
        <translation>用法：%1</translation>
    </message>
    <message>
        <source>Options:</source>
        <translation>选项：</translation>
    </message>
    <message>
        <source>Arguments:</source>
        <translation>参数：</translation>
    </message>
    <message>
        <source>Unknown option &apos;%1&apos;.</source>
        <translation>未知选项 &apos;%1&apos;。</translation>
    </message>
    <message>
        <source>Unknown options: %1.</source>
        <translation>未知选项：%1。</translation>
    </message>
    <message>
        <source>Missing value after &apos;%1&apos;.</source>
        <translation>&apos;%1&apos; 后缺少值。</translation>
    </message>
    <message>
        <source>Unexpected value after &apos;%1&apos;.</source>
        <translation>&apos;%1&apos; 后有多余的值。</translation>
    </message>
</context>
<context>
    <name>TForm1</name>
    <message>
        <source>Progress</source>
        <translation>进度</translation>
    </message>
    <message>
        <source>Status bar</source>
        <translation>状态栏</translation>
    </message>
    <message>
        <source>Working on</source>
        <translation>正在进行</translation>
    </message>
    <message>
        <source>Finished</source>
        <translation>已完成</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1：%2</translation>
    </message>
</context>
<context>
    <name>velmora::Actions</name>
    <message>
        <source>An unknown error occurred.</source>
        <translation>发生了未知错误。</translation>
    </message>
</context>
<context>
    <name>velmora::BrowserCookieOption</name>
    <message>
        <source>the desktop keyring that holds %1&apos;s password is locked; unlock it and run again</source>
        <translation>保存 %1 密码的桌面密钥环已锁定；请解锁后再运行</translation>
    </message>
    <message>
        <source>the desktop keyring holds no password of %1</source>
        <translation>桌面密钥环中没有 %1 的密码</translation>
    </message>
    <message>
        <source>no desktop keyring answered (%1)</source>
        <translation>没有桌面密钥环应答（%1）</translation>
    </message>
    <message>
        <source>--cookies-from-browser: &apos;%1&apos; is no browser whose cookies can be read (%2)</source>
        <translation>--cookies-from-browser：“%1”不是可读取其 Cookie 的浏览器（%2）</translation>
    </message>
    <message>
        <source>--cookies-from-browser: no %1 profile with a cookie store; looked in %2</source>
        <translation>--cookies-from-browser：没有带 Cookie 存储的 %1 配置文件；查找过 %2</translation>
    </message>
    <message>
        <source>--cookies-from-browser: no %1 profile &quot;%2&quot; with a cookie store; looked in %3</source>
        <translation>--cookies-from-browser：没有带 Cookie 存储的 %1 配置文件“%2”；查找过 %3</translation>
    </message>
    <message>
        <source>--cookies-from-browser: cannot read %1&apos;s cookie store &quot;%2&quot;: %3</source>
        <translation>--cookies-from-browser：无法读取 %1 的 Cookie 存储“%2”：%3</translation>
    </message>
    <message>
        <source>warning: %1 of %2&apos;s cookies skipped: %3</source>
        <translation>警告：跳过了 %2 的 %1 个 Cookie：%3</translation>
    </message>
    <message>
        <source>warning: %1 of %2&apos;s cookies skipped: their values cannot be decrypted</source>
        <translation>警告：跳过了 %2 的 %1 个 Cookie：其值无法解密</translation>
    </message>
</context>
<context>
    <name>velmora::CaCertificateFile</name>
    <message>
        <source>cannot read the CA certificate file &quot;%1&quot;: it is a folder</source>
        <translation>无法读取 CA 证书文件“%1”：它是一个文件夹</translation>
    </message>
    <message>
        <source>cannot read the CA certificate file &quot;%1&quot;: %2</source>
        <translation>无法读取 CA 证书文件“%1”：%2</translation>
    </message>
    <message>
        <source>the CA certificate file &quot;%1&quot; is larger than 16 MiB</source>
        <translation>CA 证书文件“%1”大于 16 MiB</translation>
    </message>
    <message>
        <source>the CA certificate file &quot;%1&quot; is not a PEM file of certificates (%2)</source>
        <translation>CA 证书文件“%1”不是证书的 PEM 文件（%2）</translation>
    </message>
    <message>
        <source>the CA certificate file &quot;%1&quot; holds no certificate (PEM, &quot;-----BEGIN CERTIFICATE-----&quot;)</source>
        <translation>CA 证书文件“%1”中没有证书（PEM，“-----BEGIN CERTIFICATE-----”）</translation>
    </message>
    <message>
        <source>warning: --no-check-certificate: the certificates of HTTPS sites are not checked, so anyone between here and the site can read and change what is fetched</source>
        <translation>警告：--no-check-certificate：不检查 HTTPS 网站的证书，因此本机与网站之间的任何人都能读取并篡改所获取的内容</translation>
    </message>
</context>
<context>
    <name>velmora::CommandLine</name>
    <message>
        <source>Pack each complete issue into &lt;issue folder&gt;.cbz (pages stored in order, ComicInfo.xml).</source>
        <translation>把每一期完整的杂志打包为 &lt;期刊文件夹&gt;.cbz
（按顺序存放各页，附 ComicInfo.xml）。</translation>
    </message>
    <message>
        <source>Pack each complete issue into &lt;issue folder&gt;.pdf (one page per image, JPEGs embedded unchanged).</source>
        <translation>把每一期完整的杂志打包为 &lt;期刊文件夹&gt;.pdf
（每张图片一页，JPEG 原样嵌入）。</translation>
    </message>
    <message>
        <source>--output needs a directory</source>
        <translation>--output 需要一个目录</translation>
    </message>
    <message>
        <source>--first %1 lies after --last %2: the range is empty</source>
        <translation>--first %1 在 --last %2 之后：范围为空</translation>
    </message>
    <message>
        <source>no address to download: %1 holds none</source>
        <translation>没有要下载的地址：%1 中一个也没有</translation>
    </message>
    <message>
        <source>--%1: &apos;%2&apos; is not a page number (%3 to %4)</source>
        <translation>--%1：&apos;%2&apos; 不是页码（%3 到 %4）</translation>
    </message>
    <message>
        <source>cannot read the address list &quot;%1&quot;: %2</source>
        <translation>无法读取地址列表“%1”：%2</translation>
    </message>
    <message>
        <source>the address list &quot;%1&quot; has a line longer than 64 KiB (line %2): it holds one address a line</source>
        <translation>地址列表“%1”有一行超过 64 KiB（第 %2 行）：它应每行只含一个地址</translation>
    </message>
    <message>
        <source>First page of the range (see --last).</source>
        <translation>范围的第一页（见 --last）。</translation>
    </message>
    <message>
        <source>Last page of the range. Without --first and --last the range is the whole issue: pages 1 to N-1 for 共N页, and page 0 and page N when the site serves them (one request each finds out).</source>
        <translation>范围的最后一页。没有 --first 和 --last 时，
范围是整期：共N页 时为第 1 到 N-1 页，
网站提供时还包括第 0 页和第 N 页
（各用一次请求来确认）。</translation>
    </message>
    <message>
        <source>Send every request (reader page, layout query, tiles) through the HTTP proxy URL, http://[user:password@]host:port; the credentials go to the proxy only.</source>
        <translation>通过 HTTP 代理 URL 发送每个请求（阅读页、
页面布局查询、图块），URL 形如
http://[user:password@]host:port；
用户名和密码只发给代理。</translation>
    </message>
    <message>
        <source>Fetch the tiles through the desktop&apos;s proxy (the window&apos;s 使用IE代理 box).</source>
        <translation>通过桌面的代理设置获取图块
（即窗口中的 使用IE代理 复选框）。</translation>
    </message>
    <message>
        <source>Skip, without a request, every address whose item id is listed in FILE; append the item id and title of each issue that ends complete (and packed when asked). Created when missing.</source>
        <translation>条目 ID 已列在 FILE 中的地址一律跳过，
不发出任何请求；每一期完整结束（需要时
也已打包）后，把它的条目 ID 和标题追加到
FILE。FILE 不存在时创建。</translation>
    </message>
    <message>
        <source>Append every address that did not end complete to FILE, after a # line with its exit status and reason, so FILE can be given to --input later.</source>
        <translation>把每个未能完整结束的地址追加到 FILE，
前面加一行以 # 开头的退出状态和原因，
以便以后把 FILE 交给 --input。</translation>
    </message>
    <message>
        <source>Initialise each address and print what a run would do (title, pages, tiles per page, folder, books) without fetching a tile or making the issue folder.</source>
        <translation>对每个地址进行初始化，并输出一次运行将要
做的事（标题、页数、每页图块数、文件夹、
电子书），但不获取任何图块，也不创建期刊
文件夹。</translation>
    </message>
    <message>
        <source>--proxy: &apos;%1&apos; is not a proxy address (http://[user:password@]host:port)</source>
        <translation>--proxy：&apos;%1&apos; 不是代理地址（http://[user:password@]host:port）</translation>
    </message>
    <message>
        <source>Write the issue folders and the books into DIR (default: the current directory; created when missing).</source>
        <translation>把期刊文件夹和电子书写入 DIR
（默认：当前目录；不存在时创建）。</translation>
    </message>
    <message>
        <source>Read more addresses from FILE, one a line, after those given as arguments; blank lines and lines starting with # are skipped. - reads standard input.</source>
        <translation>从 FILE 读取更多地址，每行一个，排在参数
给出的地址之后；跳过空行和以 # 开头的行。
- 表示读取标准输入。</translation>
    </message>
    <message>
        <source>Print nothing but errors.</source>
        <translation>只输出错误。</translation>
    </message>
    <message>
        <source>Show this help and exit.</source>
        <translation>显示本帮助并退出。</translation>
    </message>
    <message>
        <source>Show the version and exit.</source>
        <translation>显示版本并退出。</translation>
    </message>
    <message>
        <source>Reader page address of an issue.</source>
        <translation>某一期的阅读页地址。</translation>
    </message>
    <message>
        <source>--completion: &apos;%1&apos; is not bash or zsh</source>
        <translation>--completion：&apos;%1&apos; 不是 bash 或 zsh</translation>
    </message>
    <message>
        <source>Downloads magazine issues from the Velmora阅读 reading site and saves every page
as one JPEG. Without an address it opens the window. With addresses (reader page
addresses such as http://&lt;main host&gt;/magazine/reader_547882.html) it works without
a window or display: for each address in order it initialises, downloads the page
range with the refill until every page is there or the refill gives up, and then
packs the books asked for. Later addresses are still tried when one fails.

Pages go to DIR/&lt;issue folder&gt;/0001.jpg ... and the books to DIR/&lt;issue folder&gt;.cbz,
.pdf and .epub; DIR is --output or the current directory. The reader page is kept in
$XDG_CACHE_HOME/velmora-downloader/&lt;item id&gt;/index.html. Without an address, --cbz,
--pdf and --epub make the window pack each issue beside its folder once 组图完毕
shows. The same pages always give the same books, byte for byte.</source>
        <translation>从“Velmora阅读”阅读网站下载杂志，把每一页保存为一个 JPEG。
没有地址时打开窗口。给出地址（阅读页地址，例如
http://&lt;主站&gt;/magazine/reader_547882.html）时不用窗口也不需要显示器：
按顺序对每个地址进行初始化，下载页码范围并自动补图，直到每一页都齐全
或补图放弃为止，然后打包所要求的电子书。某个地址失败时，后面的地址照样进行。

各页保存到 DIR/&lt;期刊文件夹&gt;/0001.jpg ……，电子书保存到 DIR/&lt;期刊文件夹&gt;.cbz、
.pdf 和 .epub；DIR 是 --output 或当前目录。阅读页保存在
$XDG_CACHE_HOME/velmora-downloader/&lt;条目ID&gt;/index.html。
没有地址时，--cbz、--pdf 和 --epub 让窗口在显示 组图完毕 后把每一期打包到其文件夹旁边。
同样的页面总是得到逐字节相同的电子书。</translation>
    </message>
    <message>
        <source>Pack each complete issue into &lt;issue folder&gt;.epub (EPUB 3 fixed layout for e-readers, one page per image, JPEGs stored unchanged).</source>
        <translation>把每个完整的期刊打包成 &lt;期刊文件夹&gt;.epub（供电子阅读器用的 EPUB 3 固定版式，每张图片一页，JPEG 原样保存）。</translation>
    </message>
    <message>
        <source>Write &lt;issue folder&gt;/info.json once the issue is complete: title, address, ids, the series and number the title names, pages, and per page and per book its size and SHA-256.</source>
        <translation>这一期齐全后写入 &lt;期刊文件夹&gt;/info.json：
标题、地址、各 ID、标题所写的刊名和期号、页数，
以及每一页和每本电子书的大小和 SHA-256。</translation>
    </message>
    <message>
        <source>Send the cookies of the Netscape cookie FILE (as browser export add-ons write it) with the reader page, the layout query and every tile, each by its domain, path, secure flag and expiry; FILE is read, never written. For issues kept for signed-in readers.</source>
        <translation>随阅读页、页面布局查询和每个图块发送 Netscape
格式 Cookie 文件 FILE（浏览器导出插件所写的格式）
中的 Cookie，各按其域名、路径、secure 标志和
过期时间；FILE 只读不写。用于只给已登录读者的期刊。</translation>
    </message>
    <message>
        <source>With --download-archive, stop the queue at the first address already in the archive (for lists with the newest issue first).</source>
        <translation>与 --download-archive 一起使用：在第一个已在存档中的
地址处停止队列（用于最新一期排在最前的列表）。</translation>
    </message>
    <message>
        <source>Read the options of FILE instead of the configuration file (see below).</source>
        <translation>读取 FILE 中的选项，而不是配置文件（见下文）。</translation>
    </message>
    <message>
        <source>Read no configuration file.</source>
        <translation>不读取配置文件。</translation>
    </message>
    <message>
        <source>--exec needs a command</source>
        <translation>--exec 需要一个命令</translation>
    </message>
    <message>
        <source>--break-on-existing needs --download-archive</source>
        <translation>--break-on-existing 需要 --download-archive</translation>
    </message>
    <message>
        <source>After each issue, also print where its time went: initialise, probes, download, assembly, refill.</source>
        <translation>每期结束后另外显示用时的分布：初始化、探测、下载、组图、补图。</translation>
    </message>
    <message>
        <source>Send the site&apos;s cookies from the store of BROWSER (firefox, chromium, chrome, brave, edge, vivaldi), its default profile or PROFILE (a name or a folder), as --cookies does. A private copy of the store is read; the browser&apos;s files are never written and the cookies stay in memory.</source>
        <translation>像 --cookies 一样发送网站的 Cookie，取自浏览器 BROWSER
（firefox、chromium、chrome、brave、edge、vivaldi）
的默认配置文件或 PROFILE（名称或文件夹）的存储。
读取的是存储的私有副本；浏览器的文件从不写入，
Cookie 只保存在内存中。</translation>
    </message>
    <message>
        <source>Progress:
  On a terminal one live line per issue shows on stderr: title, status text,
  pages fetched (all tiles on disk) and stitched of the range, tiles per second
  and the time left at the rate of the last minute. Otherwise one plain line per
  stage is written. A page still missing at the end is named with the reason its
  last tile or stitch failed. Errors always go to stderr.

Exit status:
  0    every page of every address is complete (and packed when asked)
  1    some page is still missing after the refill gave up (stderr names the
       pages and why), or a download, a book, an --exec command or the
       --download-archive record failed
  2    a usage error: an option, a page range that is empty or reaches past the
       issue&apos;s pages, a --proxy that is no proxy address, an output directory
       that cannot be created
  3    an address that could not be read: network, TLS, HTTP status, not a
       reader page, or no usable page-layout answer
  130  stopped by Ctrl+C (SIGINT) or SIGTERM; finished pages stay, nothing is
       left half-written, and running the same command again goes on; a
       second signal ends the program at once
  With several addresses the highest status of them is returned.

Environment:
  VELMORA_MAIN_HOST     host[:port] of reader pages and the page-layout query
                        (default www.velmora.example)
  VELMORA_PICTURE_HOST  host[:port] of the page tiles (default pic.velmora.example)
  SSL_CERT_FILE         the CA certificates HTTPS sites are checked with, in place
                        of the system&apos;s bundle (/etc/ssl/certs/ca-certificates.crt)
  SSL_CERT_DIR          the folders of CA certificates, in place of /etc/ssl/certs
  XDG_CACHE_HOME        where the reader pages are kept (default ~/.cache)
  SOURCE_DATE_EPOCH     the time written into the books (ZIP entries, the EPUB&apos;s
                        date), in seconds since 1970; without it the first day of
                        the issue&apos;s month (or year) its title names, else
                        1980-01-01
</source>
        <translation>进度：
  在终端上，每一期在标准错误输出上有一行实时进度：标题、状态文字、
  范围内已获取（所有图块都在磁盘上）和已拼合的页数、每秒图块数，
  以及按最近一分钟的速度估算的剩余时间。否则每个阶段写一行普通文字。
  结束时仍缺的页会列出来，并注明其最后一个图块或拼合失败的原因。
  错误总是写到标准错误输出。

退出状态：
  0    每个地址的每一页都已齐全（需要时也已打包）
  1    补图放弃后仍缺某些页（标准错误输出会列出这些页及原因），
       或下载、电子书、--exec 命令或 --download-archive 的记录失败
  2    用法错误：选项有误、页码范围为空或超出本期的页数、
       --proxy 不是代理地址、无法创建输出目录
  3    某个地址无法读取：网络、TLS、HTTP 状态码、不是阅读页，
       或没有可用的页面布局回答
  130  被 Ctrl+C（SIGINT）或 SIGTERM 停止；已完成的页保留，不会留下
       写了一半的文件，再次运行同一命令会接着进行；
       第二个信号会立即结束程序
  有多个地址时，返回其中最高的状态。

环境变量：
  VELMORA_MAIN_HOST     阅读页和页面布局查询的 host[:port]
                        （默认 www.velmora.example）
  VELMORA_PICTURE_HOST  页面图块的 host[:port]（默认 pic.velmora.example）
  SSL_CERT_FILE         检查 HTTPS 网站所用的 CA 证书，代替系统的证书包
                        （/etc/ssl/certs/ca-certificates.crt）
  SSL_CERT_DIR          CA 证书所在的文件夹，代替 /etc/ssl/certs
  XDG_CACHE_HOME        阅读页的保存位置（默认 ~/.cache）
  SOURCE_DATE_EPOCH     写入电子书的时间（ZIP 条目、EPUB 的修改日期），
                        以 1970 年起的秒数表示；未设置时取标题所写那一期
                        所在月（或年）的第一天，否则取 1980-01-01
</translation>
    </message>
    <message>
        <source>Trust the CA certificates of the PEM FILE too, besides the system&apos;s, when checking HTTPS sites (reader page, layout query, tiles): for a site whose certificate comes from your own CA.</source>
        <translation>检查 HTTPS 网站（阅读页、页面布局查询、图块）时，
除系统的 CA 证书外，也信任 PEM 文件 FILE 中的
CA 证书：用于证书由你自己的 CA 签发的网站。</translation>
    </message>
    <message>
        <source>Do not check the certificates of HTTPS sites (a warning says so on every run). Anyone between here and the site can then read and change what is fetched.</source>
        <translation>不检查 HTTPS 网站的证书（每次运行都会有一条警告）。
这样本机与网站之间的任何人都能读取并篡改所获取的内容。</translation>
    </message>
    <message>
        <source>--%1 needs an address to download; without one the window opens, where only --cbz, --pdf, --epub, --cookies, --cookies-from-browser, --ca-certificate and --no-check-certificate apply</source>
        <translation>--%1 需要一个要下载的地址；没有地址时会打开窗口，而窗口只接受 --cbz、--pdf、--epub、--cookies、--cookies-from-browser、--ca-certificate 和 --no-check-certificate</translation>
    </message>
    <message>
        <source>Configuration file:
  $XDG_CONFIG_HOME/velmora-downloader/config (else ~/.config/velmora-downloader/
  config) is read before the command line, whose options win; --config-location
  reads another file, --ignore-config none. One option a line as on the command
  line, its value after a blank or =; blank lines and # comments are skipped.
  The window takes --cbz, --pdf, --epub, --cookies, --cookies-from-browser,
  --ca-certificate and --no-check-certificate from it. For example:
    # every issue packed, into one folder, once
    --cbz
    --output ~/Magazines
    --download-archive ~/Magazines/archive.txt
    --cookies ~/.config/velmora-downloader/cookies.txt

Signed-in issues:
  Issues the site keeps for signed-in readers need the browser&apos;s session.
  --cookies-from-browser firefox (or chromium, chrome, brave, edge, vivaldi; a
  profile after a colon: &quot;chrome:Profile 1&quot;) reads it from the browser&apos;s own
  store, even while the browser runs: a private copy of the store with its -wal
  log, only the cookies of the site&apos;s hosts, kept in memory. Chromium&apos;s values
  are decrypted, those marked v11 with the browser&apos;s password from the desktop
  keyring; values without it are skipped with a warning. Or export the site&apos;s
  cookies in the Netscape format (&quot;# Netscape HTTP Cookie File&quot;, seven
  tab-separated fields a line, #HttpOnly_ lines taken) and give the file to
  --cookies. An address the site refuses (HTTP 401 or 403) ends with status 3.

HTTPS sites:
  An https:// address is read over HTTPS throughout: reader page, page-layout
  query and tiles. The site&apos;s certificate is checked against the system&apos;s CA
  certificates and those of --ca-certificate; an expired certificate, one for
  another host name or from an unknown issuer ends the address with status 3
  before any tile is fetched. Through --proxy or the desktop&apos;s proxy the
  connection goes by CONNECT, so the proxy sees the host, never the pages.

After each issue:
  --exec &apos;cp {cbz} /media/reader/&apos; runs once an issue is complete (and packed when
  asked), through /bin/sh -c; {} is the issue folder, {cbz}, {pdf}, {epub} the
  books and {title} the title. Each is its value, as one word, bare or inside
  &apos;...&apos; or &quot;...&quot;: the shell never reads it as commands. Scripts find the values
  in VELMORA_FOLDER, VELMORA_CBZ, VELMORA_PDF, VELMORA_EPUB and VELMORA_TITLE. Its
  output goes to ours; a failure is reported, makes the status 1, and the queue
  goes on; Ctrl+C ends it and the program.
</source>
        <translation>配置文件：
  $XDG_CONFIG_HOME/velmora-downloader/config（否则为 ~/.config/velmora-downloader/
  config）在命令行之前读取，命令行的选项优先；--config-location 读取另一个
  文件，--ignore-config 不读取任何配置文件。每行一个选项，写法与命令行相同，
  值放在空格或 = 之后；跳过空行和 # 注释。窗口从中采用 --cbz、--pdf、--epub、
  --cookies、--cookies-from-browser、--ca-certificate 和 --no-check-certificate。
  例如：
    # 每一期都打包，放进同一个文件夹，只下载一次
    --cbz
    --output ~/Magazines
    --download-archive ~/Magazines/archive.txt
    --cookies ~/.config/velmora-downloader/cookies.txt

需要登录的期刊：
  网站只给已登录读者的期刊需要浏览器的会话。
  --cookies-from-browser firefox（或 chromium、chrome、brave、edge、vivaldi；
  冒号后可写配置文件：“chrome:Profile 1”）从浏览器自己的存储中读取会话，
  浏览器运行时也可以：读取存储连同其 -wal 日志的私有副本，只取网站各主机的
  Cookie，只保存在内存中。Chromium 的值会被解密，标为 v11 的值使用桌面密钥环
  中该浏览器的密码；没有密码的值会被跳过并给出警告。也可以把网站的 Cookie
  导出为 Netscape 格式（“# Netscape HTTP Cookie File”，每行七个以制表符分隔的
  字段，接受 #HttpOnly_ 开头的行），再把该文件交给 --cookies。网站拒绝的地址
  （HTTP 401 或 403）以状态 3 结束。

HTTPS 网站：
  https:// 地址全程通过 HTTPS 读取：阅读页、页面布局查询和图块。网站的证书
  按系统的 CA 证书和 --ca-certificate 的证书检查；证书已过期、属于另一个
  主机名或来自未知的签发者时，该地址在获取任何图块之前以状态 3 结束。经由
  --proxy 或桌面的代理时用 CONNECT 连接，代理只看到主机，看不到页面。

每一期之后：
  --exec &apos;cp {cbz} /media/reader/&apos; 在某一期完整（需要时也已打包）后通过
  /bin/sh -c 运行；{} 是期刊文件夹，{cbz}、{pdf}、{epub} 是电子书，{title}
  是标题。每个占位符就是它的值，作为一个词，不加引号或写在 &apos;...&apos; 或 &quot;...&quot;
  里都可以：shell 绝不会把它当作命令读取。脚本可以在 VELMORA_FOLDER、
  VELMORA_CBZ、VELMORA_PDF、VELMORA_EPUB 和 VELMORA_TITLE 中找到这些值。它的输出
  并入本程序的输出；失败会报告出来并使状态变为 1，队列继续进行；Ctrl+C 会结束
  它和本程序。
</translation>
    </message>
    <message>
        <source>Run COMMAND with /bin/sh after each issue that ends complete (and packed when asked): {} is the issue folder, {cbz}, {pdf}, {epub} the books, {title} the title, each its value as one word however it is quoted. A failure makes the status 1.</source>
        <translation>每一期完整结束（需要时也已打包）后用 /bin/sh
运行 COMMAND：{} 是期刊文件夹，{cbz}、{pdf}、{epub}
是电子书，{title} 是标题；无论怎样加引号，每个都是
它的值，作为一个词。失败会使状态变为 1。</translation>
    </message>
</context>
<context>
    <name>velmora::ConfigFile</name>
    <message>
        <source>cannot read the configuration file &quot;%1&quot;: %2</source>
        <translation>无法读取配置文件“%1”：%2</translation>
    </message>
    <message>
        <source>it is a folder</source>
        <translation>它是一个文件夹</translation>
    </message>
    <message>
        <source>the configuration file &quot;%1&quot; is larger than 1 MiB</source>
        <translation>配置文件“%1”超过 1 MiB</translation>
    </message>
    <message>
        <source>configuration file &quot;%1&quot;, line %2: %3</source>
        <translation>配置文件“%1”，第 %2 行：%3</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not an option; write one option a line, as on the command line (addresses belong on the command line or in an --input list)</source>
        <translation>&apos;%1&apos; 不是选项；每行写一个选项，写法与命令行相同（地址应写在命令行或 --input 列表中）</translation>
    </message>
    <message>
        <source>%1 takes no value</source>
        <translation>%1 不接受值</translation>
    </message>
    <message>
        <source>the configuration file &quot;%1&quot; (mode %2) belongs to another user (%3); it can run commands, so only a file of your own is read</source>
        <translation>配置文件“%1”（权限 %2）属于另一个用户（%3）；它可以运行命令，因此只读取你自己的文件</translation>
    </message>
    <message>
        <source>the configuration file &quot;%1&quot; may be changed by others (mode %2); it can run commands, so it is read only when no one else may write to it (chmod go-w)</source>
        <translation>配置文件“%1”可被他人修改（权限 %2）；它可以运行命令，因此只在其他人都不能写入时才读取（chmod go-w）</translation>
    </message>
</context>
<context>
    <name>velmora::CookieFile</name>
    <message>
        <source>expected 7 fields separated by tabs (domain, subdomains, path, secure, expiry, name, value), found %1</source>
        <translation>应有 7 个以制表符分隔的字段（域名、子域名、路径、secure、过期时间、名称、值），实际有 %1 个</translation>
    </message>
    <message>
        <source>the domain is empty</source>
        <translation>域名为空</translation>
    </message>
    <message>
        <source>the second field (subdomains) is &quot;%1&quot;, not TRUE or FALSE</source>
        <translation>第二个字段（子域名）是“%1”，不是 TRUE 或 FALSE</translation>
    </message>
    <message>
        <source>the path &quot;%1&quot; does not start with /</source>
        <translation>路径“%1”不以 / 开头</translation>
    </message>
    <message>
        <source>the fourth field (secure) is &quot;%1&quot;, not TRUE or FALSE</source>
        <translation>第四个字段（secure）是“%1”，不是 TRUE 或 FALSE</translation>
    </message>
    <message>
        <source>the expiry &quot;%1&quot; is not a time in seconds (0 for a session cookie)</source>
        <translation>过期时间“%1”不是以秒计的时间（会话 Cookie 为 0）</translation>
    </message>
    <message>
        <source>the cookie has no name</source>
        <translation>Cookie 没有名称</translation>
    </message>
    <message>
        <source>cannot read the cookie file &quot;%1&quot;: %2</source>
        <translation>无法读取 Cookie 文件“%1”：%2</translation>
    </message>
    <message>
        <source>the cookie file &quot;%1&quot; is larger than %2 MiB: not a cookie file</source>
        <translation>Cookie 文件“%1”超过 %2 MiB：不是 Cookie 文件</translation>
    </message>
    <message>
        <source>the line holds a NUL byte</source>
        <translation>该行含有 NUL 字节</translation>
    </message>
    <message>
        <source>cookie file &quot;%1&quot;, line %2: not a cookie line: %3</source>
        <translation>Cookie 文件“%1”，第 %2 行：不是 Cookie 行：%3</translation>
    </message>
    <message>
        <source>warning: other users may read the cookie file &quot;%1&quot;, which holds a session (chmod 600 keeps it yours)</source>
        <translation>警告：其他用户可以读取 Cookie 文件“%1”，而它含有会话（用 chmod 600 使它只归你所有）</translation>
    </message>
    <message>
        <source>the site refused access: a sign-in may be needed; give the cookies of a signed-in browser with --cookies FILE or --cookies-from-browser BROWSER</source>
        <translation>网站拒绝访问：可能需要登录；请用 --cookies FILE 或 --cookies-from-browser BROWSER 提供已登录浏览器的 Cookie</translation>
    </message>
</context>
<context>
    <name>velmora::DryRun</name>
    <message>
        <source>pages %1 to %2</source>
        <translation>第 %1 到 %2 页</translation>
    </message>
    <message>
        <source>, and page 0 and page %1 if the site serves them</source>
        <translation>，网站提供时还有第 0 页和第 %1 页</translation>
    </message>
    <message>
        <source>, and page 0 if the site serves it</source>
        <translation>，网站提供时还有第 0 页</translation>
    </message>
    <message>
        <source>, and page %1 if the site serves it</source>
        <translation>，网站提供时还有第 %1 页</translation>
    </message>
    <message>
        <source>%1
  title: %2
  pages: 共%3页; %4
  tiles per page: %5
  folder: %6
  books: %7
</source>
        <translation>%1
  标题：%2
  页数：共%3页；%4
  每页图块数：%5
  文件夹：%6
  电子书：%7
</translation>
    </message>
    <message>
        <source>none</source>
        <translation>无</translation>
    </message>
</context>
<context>
    <name>velmora::Error</name>
    <message>
        <source>while fetching %1: %0</source>
        <translation>获取 %1 时出错：%0</translation>
    </message>
    <message>
        <source>while asking %1 for the page layout: %0</source>
        <translation>向 %1 查询页面布局时出错：%0</translation>
    </message>
    <message>
        <source>while fetching tile %1: %0</source>
        <translation>获取图块 %1 时出错：%0</translation>
    </message>
    <message>
        <source>while stitching page %1: %0</source>
        <translation>拼合第 %1 页时出错：%0</translation>
    </message>
    <message>
        <source>the download has stopped: the folder &quot;%1&quot; does not take the tiles (%0)</source>
        <translation>下载已停止：文件夹“%1”无法写入图块（%0）</translation>
    </message>
    <message>
        <source>the assembly has stopped: the folder &quot;%1&quot; does not take the page images (%0)</source>
        <translation>组图已停止：文件夹“%1”无法写入页面图片（%0）</translation>
    </message>
    <message>
        <source>the answer is not a complete JPEG image: %0</source>
        <translation>返回的内容不是完整的 JPEG 图片：%0</translation>
    </message>
    <message>
        <source>while starting the network library: %1</source>
        <translation>启动网络库时出错：%1</translation>
    </message>
    <message>
        <source>the network library could not create a request</source>
        <translation>网络库无法创建请求</translation>
    </message>
    <message>
        <source>the request could not be prepared (%1)</source>
        <translation>无法准备请求（%1）</translation>
    </message>
    <message>
        <source>out of memory for the request headers</source>
        <translation>内存不足，无法存放请求头</translation>
    </message>
    <message>
        <source>too slow: less than %1 arrived in %2</source>
        <translation>太慢：%2 内收到的数据不足 %1</translation>
    </message>
    <message>
        <source>too slow: less than %1 arrived from %2 in %3</source>
        <translation>太慢：%3 内从 %2 收到的数据不足 %1</translation>
    </message>
    <message>
        <source>the answer is larger than %1 bytes</source>
        <translation>返回的内容超过 %1 字节</translation>
    </message>
    <message>
        <source>only http and https addresses are fetched</source>
        <translation>只能获取 http 和 https 地址</translation>
    </message>
    <message>
        <source>HTTP %1</source>
        <translation>HTTP %1</translation>
    </message>
    <message>
        <source>it does not start with a JPEG start marker</source>
        <translation>它不以 JPEG 起始标记开头</translation>
    </message>
    <message>
        <source>it has no JPEG end marker (cut short)</source>
        <translation>它没有 JPEG 结束标记（内容被截断）</translation>
    </message>
    <message>
        <source>its JPEG header cannot be read (%1)</source>
        <translation>无法读取它的 JPEG 头（%1）</translation>
    </message>
    <message>
        <source>cannot write file &quot;%1&quot;: %2</source>
        <translation>无法写入文件“%1”：%2</translation>
    </message>
    <message>
        <source>while preparing the conversion from %1 to %2: %3</source>
        <translation>准备从 %1 转换到 %2 时出错：%3</translation>
    </message>
    <message>
        <source>while converting %1: %2</source>
        <translation>转换 %1 时出错：%2</translation>
    </message>
    <message>
        <source>Property value out of range: maximum %1 is below the minimum %2</source>
        <translation>属性值超出范围：最大值 %1 小于最小值 %2</translation>
    </message>
    <message>
        <source>Property value out of range: minimum %1 is above the maximum %2</source>
        <translation>属性值超出范围：最小值 %1 大于最大值 %2</translation>
    </message>
    <message>
        <source>the reader page holds no picture address (&quot;%1&quot; within %2 bytes of &quot;%3&quot;)</source>
        <translation>阅读页中没有图片地址（在“%3”之后 %2 字节内没有“%1”）</translation>
    </message>
    <message>
        <source>the page-layout answer is not JSON (%1)</source>
        <translation>页面布局的回答不是 JSON（%1）</translation>
    </message>
    <message>
        <source>the page-layout answer is not a JSON object but %1</source>
        <translation>页面布局的回答不是 JSON 对象，而是 %1</translation>
    </message>
    <message>
        <source>the page-layout answer has no array &quot;%1&quot; (the member is missing)</source>
        <translation>页面布局的回答中没有数组“%1”（缺少该成员）</translation>
    </message>
    <message>
        <source>the page-layout answer has no array &quot;%1&quot; (the member is %2)</source>
        <translation>页面布局的回答中没有数组“%1”（该成员是 %2）</translation>
    </message>
    <message>
        <source>the site reports %1 tiles per page; only issues of 12 to 18 tiles per page can be downloaded</source>
        <translation>网站报告每页 %1 个图块；只能下载每页 12 到 18 个图块的期刊</translation>
    </message>
    <message>
        <source>page image %1 is not on disk after saving it</source>
        <translation>页面图片 %1 保存后不在磁盘上</translation>
    </message>
    <message>
        <source>cannot create a JPEG decompressor (%1)</source>
        <translation>无法创建 JPEG 解码器（%1）</translation>
    </message>
    <message>
        <source>cannot create a JPEG compressor (%1)</source>
        <translation>无法创建 JPEG 编码器（%1）</translation>
    </message>
    <message>
        <source>cannot read tile %1</source>
        <translation>无法读取图块 %1</translation>
    </message>
    <message>
        <source>cannot read tile %1 (%2)</source>
        <translation>无法读取图块 %1（%2）</translation>
    </message>
    <message>
        <source>cannot read tile %1 (%2 bytes do not fit in memory)</source>
        <translation>无法读取图块 %1（内存放不下 %2 字节）</translation>
    </message>
    <message>
        <source>tile %1 is not a readable JPEG (%2)</source>
        <translation>图块 %1 不是可读的 JPEG（%2）</translation>
    </message>
    <message>
        <source>tile %1 is not a readable JPEG (no pixels)</source>
        <translation>图块 %1 不是可读的 JPEG（没有像素）</translation>
    </message>
    <message>
        <source>the page would be %1x%2 pixels, more than %3 megapixels</source>
        <translation>该页将有 %1x%2 像素，超过 %3 百万像素</translation>
    </message>
    <message>
        <source>cannot allocate %1 bytes for the page canvas</source>
        <translation>无法为页面画布分配 %1 字节</translation>
    </message>
    <message>
        <source>cannot allocate %1 bytes for the page image</source>
        <translation>无法为页面图片分配 %1 字节</translation>
    </message>
    <message>
        <source>cannot allocate %1 bytes for decoding a CMYK tile</source>
        <translation>无法为解码 CMYK 图块分配 %1 字节</translation>
    </message>
    <message>
        <source>cannot encode the joined page (%1)</source>
        <translation>无法编码拼合后的页面（%1）</translation>
    </message>
    <message>
        <source>cannot encode page image %1 (%2)</source>
        <translation>无法编码页面图片 %1（%2）</translation>
    </message>
    <message>
        <source>cannot delete tile %1 (%2)</source>
        <translation>无法删除图块 %1（%2）</translation>
    </message>
    <message>
        <source>tile %1 is still there after deleting it</source>
        <translation>图块 %1 删除后仍然存在</translation>
    </message>
    <message>
        <source>cannot write the book &quot;%1&quot;: %2</source>
        <translation>无法写入电子书“%1”：%2</translation>
    </message>
    <message>
        <source>cannot read the page image &quot;%1&quot;</source>
        <translation>无法读取页面图片“%1”</translation>
    </message>
    <message>
        <source>cannot read the page image &quot;%1&quot;: %2</source>
        <translation>无法读取页面图片“%1”：%2</translation>
    </message>
    <message>
        <source>cannot make a book of pages %1 to %2: the range is empty</source>
        <translation>无法用第 %1 到 %2 页制作电子书：范围为空</translation>
    </message>
    <message>
        <source>cannot make a book of pages %1 to %2: page %3 (&quot;%4&quot;) is missing</source>
        <translation>无法用第 %1 到 %2 页制作电子书：缺少第 %3 页（“%4”）</translation>
    </message>
    <message>
        <source>packing was stopped</source>
        <translation>打包已停止</translation>
    </message>
    <message>
        <source>起始页 %1 is out of range: pages are numbered 0 to %2</source>
        <translation>起始页 %1 超出范围：页码为 0 到 %2</translation>
    </message>
    <message>
        <source>总页数 %1 is out of range: it may be 0 to %2, as pages are numbered 0 to %3</source>
        <translation>总页数 %1 超出范围：可以是 0 到 %2，因为页码为 0 到 %3</translation>
    </message>
    <message>
        <source>Nothing to assemble yet: press 初始化 first and wait until it has read the issue, then press 组图.</source>
        <translation>还没有可组图的内容：请先按 初始化，等它读完这一期，再按 组图。</translation>
    </message>
    <message>
        <source>Nothing to download yet: press 初始化 first and wait until it has read the issue, then press 下载.</source>
        <translation>还没有可下载的内容：请先按 初始化，等它读完这一期，再按 下载。</translation>
    </message>
    <message>
        <source>cannot create the output folder &quot;%1&quot;: a file of that name is in the way</source>
        <translation>无法创建输出文件夹“%1”：已有同名文件</translation>
    </message>
    <message>
        <source>cannot create the output folder &quot;%1&quot;: %2</source>
        <translation>无法创建输出文件夹“%1”：%2</translation>
    </message>
    <message>
        <source>stopped</source>
        <translation>已停止</translation>
    </message>
    <message>
        <source>while connecting to %1: %0</source>
        <translation>连接 %1 时：%0</translation>
    </message>
    <message>
        <source>the site&apos;s certificate has expired (%1)</source>
        <translation>网站的证书已过期（%1）</translation>
    </message>
    <message>
        <source>the site&apos;s certificate is not valid yet (%1)</source>
        <translation>网站的证书尚未生效（%1）</translation>
    </message>
    <message>
        <source>the site&apos;s certificate is for another host name than %1 (%2)</source>
        <translation>网站的证书属于另一个主机名，而不是 %1（%2）</translation>
    </message>
    <message>
        <source>the site&apos;s certificate comes from an unknown issuer, a CA not trusted here (%1); --ca-certificate FILE adds a CA to trust</source>
        <translation>网站的证书来自未知的签发者，即本机不信任的 CA（%1）；--ca-certificate FILE 可添加要信任的 CA</translation>
    </message>
    <message>
        <source>the site&apos;s certificate is refused (%1)</source>
        <translation>网站的证书被拒绝（%1）</translation>
    </message>
    <message>
        <source>the CA certificates to check the site with cannot be read (%1)</source>
        <translation>无法读取用来检查网站的 CA 证书（%1）</translation>
    </message>
</context>
<context>
    <name>velmora::ExecCommand</name>
    <message>
        <source>/bin/sh could not be started: %1</source>
        <translation>无法启动 /bin/sh：%1</translation>
    </message>
    <message>
        <source>it was ended by a signal</source>
        <translation>它被信号终止</translation>
    </message>
    <message>
        <source>it exited with status %1</source>
        <translation>它以状态 %1 退出</translation>
    </message>
</context>
<context>
    <name>velmora::HeadlessRun</name>
    <message>
        <source>cannot create the output directory &quot;%1&quot;</source>
        <translation>无法创建输出目录“%1”</translation>
    </message>
    <message>
        <source>wrote %1</source>
        <translation>已写入 %1</translation>
    </message>
    <message>
        <source>Try &apos;velmora-downloader --help&apos; for more information.</source>
        <translation>运行 &apos;velmora-downloader --help&apos; 以获取更多信息。</translation>
    </message>
    <message>
        <source>stopped; finished pages are kept</source>
        <translation>已停止；已完成的页面保留</translation>
    </message>
    <message>
        <source>cannot write the error file &quot;%1&quot;: %2</source>
        <translation>无法写入错误文件“%1”：%2</translation>
    </message>
</context>
<context>
    <name>velmora::IssueRun</name>
    <message>
        <source>item %1 is in the download archive; skipped</source>
        <translation>条目 %1 已在下载存档中；已跳过</translation>
    </message>
    <message>
        <source>--break-on-existing: the queue stops here</source>
        <translation>--break-on-existing：队列在此停止</translation>
    </message>
    <message>
        <source>cannot create the cache folder &quot;%1&quot;</source>
        <translation>无法创建缓存文件夹“%1”</translation>
    </message>
    <message>
        <source>pages %1 to %2 reach past the issue&apos;s pages: it shows 共%3页, pages 0 to %3 at most</source>
        <translation>第 %1 到 %2 页超出了本期的页数：它显示 共%3页，页码最多为 0 到 %3</translation>
    </message>
    <message>
        <source>nothing to download: the range %1 to %2 is empty</source>
        <translation>没有要下载的内容：范围 %1 到 %2 为空</translation>
    </message>
    <message>
        <source>the site serves no page of the issue</source>
        <translation>网站不提供这一期的任何一页</translation>
    </message>
    <message>
        <source>pages %1 to %2 (共%3页), %4 tiles per page, into &quot;%5&quot;</source>
        <translation>第 %1 到 %2 页（共%3页），每页 %4 个图块，保存到“%5”</translation>
    </message>
    <message>
        <source>the run stopped without finishing the range</source>
        <translation>运行在完成范围之前停止了</translation>
    </message>
    <message>
        <source>wrote %1</source>
        <translation>已写入 %1</translation>
    </message>
    <message>
        <source>cannot write the download archive &quot;%1&quot;: %2</source>
        <translation>无法写入下载存档“%1”：%2</translation>
    </message>
    <message>
        <source>the --exec command failed: %1</source>
        <translation>--exec 命令失败：%1</translation>
    </message>
</context>
<context>
    <name>velmora::IssueTimings</name>
    <message>
        <source>time: initialise %1 s, probes %2 s, download %3 s, assembly %4 s, refill %5 s, whole issue %6 s</source>
        <translation>用时：初始化 %1 秒，探测 %2 秒，下载 %3 秒，组图 %4 秒，补图 %5 秒，整期 %6 秒</translation>
    </message>
</context>
<context>
    <name>velmora::PageFailure</name>
    <message>
        <source>HTTP %1</source>
        <translation>HTTP %1</translation>
    </message>
    <message>
        <source>too slow</source>
        <translation>太慢</translation>
    </message>
    <message>
        <source>not a complete JPEG</source>
        <translation>不是完整的 JPEG</translation>
    </message>
    <message>
        <source>image too large (%1×%2)</source>
        <translation>图片太大（%1×%2）</translation>
    </message>
    <message>
        <source>connection failed: %1</source>
        <translation>连接失败：%1</translation>
    </message>
    <message>
        <source>disk error: %1</source>
        <translation>磁盘错误：%1</translation>
    </message>
    <message>
        <source>tile %1: %2</source>
        <translation>图块 %1：%2</translation>
    </message>
    <message>
        <source>no tile of it failed; it could not be stitched</source>
        <translation>它的图块都没有失败；但无法拼合</translation>
    </message>
    <message>
        <source>page %1: %2</source>
        <translation>第 %1 页：%2</translation>
    </message>
    <message>
        <source>and %1 more pages</source>
        <translation>另有 %1 页</translation>
    </message>
</context>
<context>
    <name>velmora::PageProbe</name>
    <message>
        <source>an empty answer</source>
        <translation>返回的内容为空</translation>
    </message>
    <message>
        <source>page %1 kept in the range: %2</source>
        <translation>第 %1 页保留在范围内：%2</translation>
    </message>
    <message>
        <source>page %1 is not served (%2)</source>
        <translation>网站不提供第 %1 页（%2）</translation>
    </message>
    <message>
        <source>the site has no page %1</source>
        <translation>网站没有第 %1 页</translation>
    </message>
</context>
<context>
    <name>velmora::ProgressLine</name>
    <message>
        <source>%1/%2 pages</source>
        <translation>%1/%2 页</translation>
    </message>
    <message>
        <source>%1 tiles</source>
        <translation>%1 个图块</translation>
    </message>
    <message>
        <source>in %1</source>
        <translation>用时 %1</translation>
    </message>
    <message>
        <source>%1 tiles/s</source>
        <translation>%1 图块/秒</translation>
    </message>
    <message>
        <source>ETA %1</source>
        <translation>剩余 %1</translation>
    </message>
    <message>
        <source>%1 fetched, %2 stitched of %3 pages</source>
        <translation>%3 页中已获取 %1 页、已拼合 %2 页</translation>
    </message>
    <message>
        <source>(%1/%2 pages fetched, %3 joined)</source>
        <translation>（已获取 %1/%2 页，已拼合 %3 页）</translation>
    </message>
    <message>
        <source>(%1/%2 pages joined)</source>
        <translation>（已拼合 %1/%2 页）</translation>
    </message>
</context>
</TS>

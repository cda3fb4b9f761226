<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW" sourcelanguage="en">
<context>
    <name>FinishedRun</name>
    <message>
        <source>%1
The pages are in %2</source>
        <translation>%1
各頁儲存在 %2</translation>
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
        <translation>選項：</translation>
    </message>
    <message>
        <source>Arguments:</source>
        <translation>引數：</translation>
    </message>
    <message>
        <source>Unknown option &apos;%1&apos;.</source>
        <translation>未知選項 &apos;%1&apos;。</translation>
    </message>
    <message>
        <source>Unknown options: %1.</source>
        <translation>未知選項：%1。</translation>
    </message>
    <message>
        <source>Missing value after &apos;%1&apos;.</source>
        <translation>&apos;%1&apos; 後缺少值。</translation>
    </message>
    <message>
        <source>Unexpected value after &apos;%1&apos;.</source>
        <translation>&apos;%1&apos; 後有多餘的值。</translation>
    </message>
</context>
<context>
    <name>TForm1</name>
    <message>
        <source>Progress</source>
        <translation>進度</translation>
    </message>
    <message>
        <source>Status bar</source>
        <translation>狀態列</translation>
    </message>
    <message>
        <source>Working on</source>
        <translation>正在進行</translation>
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
        <translation>發生了未知錯誤。</translation>
    </message>
</context>
<context>
    <name>velmora::BrowserCookieOption</name>
    <message>
        <source>the desktop keyring that holds %1&apos;s password is locked; unlock it and run again</source>
        <translation>儲存 %1 密碼的桌面金鑰環已鎖定；請解鎖後再執行</translation>
    </message>
    <message>
        <source>the desktop keyring holds no password of %1</source>
        <translation>桌面金鑰環中沒有 %1 的密碼</translation>
    </message>
    <message>
        <source>no desktop keyring answered (%1)</source>
        <translation>沒有桌面金鑰環應答（%1）</translation>
    </message>
    <message>
        <source>--cookies-from-browser: &apos;%1&apos; is no browser whose cookies can be read (%2)</source>
        <translation>--cookies-from-browser：「%1」不是可讀取其 Cookie 的瀏覽器（%2）</translation>
    </message>
    <message>
        <source>--cookies-from-browser: no %1 profile with a cookie store; looked in %2</source>
        <translation>--cookies-from-browser：沒有帶 Cookie 儲存的 %1 設定檔；查詢過 %2</translation>
    </message>
    <message>
        <source>--cookies-from-browser: no %1 profile &quot;%2&quot; with a cookie store; looked in %3</source>
        <translation>--cookies-from-browser：沒有帶 Cookie 儲存的 %1 設定檔「%2」；查詢過 %3</translation>
    </message>
    <message>
        <source>--cookies-from-browser: cannot read %1&apos;s cookie store &quot;%2&quot;: %3</source>
        <translation>--cookies-from-browser：無法讀取 %1 的 Cookie 儲存「%2」：%3</translation>
    </message>
    <message>
        <source>warning: %1 of %2&apos;s cookies skipped: %3</source>
        <translation>警告：跳過了 %2 的 %1 個 Cookie：%3</translation>
    </message>
    <message>
        <source>warning: %1 of %2&apos;s cookies skipped: their values cannot be decrypted</source>
        <translation>警告：跳過了 %2 的 %1 個 Cookie：其值無法解密</translation>
    </message>
</context>
<context>
    <name>velmora::CaCertificateFile</name>
    <message>
        <source>cannot read the CA certificate file &quot;%1&quot;: it is a folder</source>
        <translation>無法讀取 CA 證書檔案「%1」：它是一個資料夾</translation>
    </message>
    <message>
        <source>cannot read the CA certificate file &quot;%1&quot;: %2</source>
        <translation>無法讀取 CA 證書檔案「%1」：%2</translation>
    </message>
    <message>
        <source>the CA certificate file &quot;%1&quot; is larger than 16 MiB</source>
        <translation>CA 證書檔案「%1」大於 16 MiB</translation>
    </message>
    <message>
        <source>the CA certificate file &quot;%1&quot; is not a PEM file of certificates (%2)</source>
        <translation>CA 證書檔案「%1」不是證書的 PEM 檔案（%2）</translation>
    </message>
    <message>
        <source>the CA certificate file &quot;%1&quot; holds no certificate (PEM, &quot;-----BEGIN CERTIFICATE-----&quot;)</source>
        <translation>CA 證書檔案「%1」中沒有證書（PEM，「-----BEGIN CERTIFICATE-----」）</translation>
    </message>
    <message>
        <source>warning: --no-check-certificate: the certificates of HTTPS sites are not checked, so anyone between here and the site can read and change what is fetched</source>
        <translation>警告：--no-check-certificate：不檢查 HTTPS 網站的證書，因此本機與網站之間的任何人都能讀取並篡改所取得的內容</translation>
    </message>
</context>
<context>
    <name>velmora::CommandLine</name>
    <message>
        <source>Pack each complete issue into &lt;issue folder&gt;.cbz (pages stored in order, ComicInfo.xml).</source>
        <translation>把每一期完整的雜誌打包為 &lt;期刊資料夾&gt;.cbz
（按順序存放各頁，附 ComicInfo.xml）。</translation>
    </message>
    <message>
        <source>Pack each complete issue into &lt;issue folder&gt;.pdf (one page per image, JPEGs embedded unchanged).</source>
        <translation>把每一期完整的雜誌打包為 &lt;期刊資料夾&gt;.pdf
（每張圖片一頁，JPEG 原樣嵌入）。</translation>
    </message>
    <message>
        <source>--output needs a directory</source>
        <translation>--output 需要一個目錄</translation>
    </message>
    <message>
        <source>--first %1 lies after --last %2: the range is empty</source>
        <translation>--first %1 在 --last %2 之後：範圍為空</translation>
    </message>
    <message>
        <source>no address to download: %1 holds none</source>
        <translation>沒有要下載的網址：%1 中一個也沒有</translation>
    </message>
    <message>
        <source>--%1: &apos;%2&apos; is not a page number (%3 to %4)</source>
        <translation>--%1：&apos;%2&apos; 不是頁碼（%3 到 %4）</translation>
    </message>
    <message>
        <source>cannot read the address list &quot;%1&quot;: %2</source>
        <translation>無法讀取網址清單「%1」：%2</translation>
    </message>
    <message>
        <source>the address list &quot;%1&quot; has a line longer than 64 KiB (line %2): it holds one address a line</source>
        <translation>網址清單「%1」有一行超過 64 KiB（第 %2 行）：它應每行只含一個網址</translation>
    </message>
    <message>
        <source>First page of the range (see --last).</source>
        <translation>範圍的第一頁（見 --last）。</translation>
    </message>
    <message>
        <source>Last page of the range. Without --first and --last the range is the whole issue: pages 1 to N-1 for 共N页, and page 0 and page N when the site serves them (one request each finds out).</source>
        <translation>範圍的最後一頁。沒有 --first 和 --last 時，
範圍是整期：共N页 時為第 1 到 N-1 頁，
網站提供時還包括第 0 頁和第 N 頁
（各用一次請求來確認）。</translation>
    </message>
    <message>
        <source>Send every request (reader page, layout query, tiles) through the HTTP proxy URL, http://[user:password@]host:port; the credentials go to the proxy only.</source>
        <translation>透過 HTTP 代理 URL 傳送每個請求（閱讀頁、
頁面佈局查詢、圖塊），URL 形如
http://[user:password@]host:port；
使用者名稱和密碼只發給代理。</translation>
    </message>
    <message>
        <source>Fetch the tiles through the desktop&apos;s proxy (the window&apos;s 使用IE代理 box).</source>
        <translation>透過桌面的代理設定取得圖塊
（即視窗中的 使用IE代理 核取方塊）。</translation>
    </message>
    <message>
        <source>Skip, without a request, every address whose item id is listed in FILE; append the item id and title of each issue that ends complete (and packed when asked). Created when missing.</source>
        <translation>條目 ID 已列在 FILE 中的網址一律跳過，
不發出任何請求；每一期完整結束（需要時
也已打包）後，把它的條目 ID 和標題追加到
FILE。FILE 不存在時建立。</translation>
    </message>
    <message>
        <source>Append every address that did not end complete to FILE, after a # line with its exit status and reason, so FILE can be given to --input later.</source>
        <translation>把每個未能完整結束的網址追加到 FILE，
前面加一行以 # 開頭的結束狀態和原因，
以便以後把 FILE 交給 --input。</translation>
    </message>
    <message>
        <source>Initialise each address and print what a run would do (title, pages, tiles per page, folder, books) without fetching a tile or making the issue folder.</source>
        <translation>對每個網址進行初始化，並輸出一次執行將要
做的事（標題、頁數、每頁圖塊數、資料夾、
電子書），但不取得任何圖塊，也不建立期刊
資料夾。</translation>
    </message>
    <message>
        <source>--proxy: &apos;%1&apos; is not a proxy address (http://[user:password@]host:port)</source>
        <translation>--proxy：&apos;%1&apos; 不是代理網址（http://[user:password@]host:port）</translation>
    </message>
    <message>
        <source>Write the issue folders and the books into DIR (default: the current directory; created when missing).</source>
        <translation>把期刊資料夾和電子書寫入 DIR
（預設：目前目錄；不存在時建立）。</translation>
    </message>
    <message>
        <source>Read more addresses from FILE, one a line, after those given as arguments; blank lines and lines starting with # are skipped. - reads standard input.</source>
        <translation>從 FILE 讀取更多網址，每行一個，排在引數
給出的網址之後；跳過空行和以 # 開頭的行。
- 表示讀取標準輸入。</translation>
    </message>
    <message>
        <source>Print nothing but errors.</source>
        <translation>只輸出錯誤。</translation>
    </message>
    <message>
        <source>Show this help and exit.</source>
        <translation>顯示本說明並結束。</translation>
    </message>
    <message>
        <source>Show the version and exit.</source>
        <translation>顯示版本並結束。</translation>
    </message>
    <message>
        <source>Reader page address of an issue.</source>
        <translation>某一期的閱讀頁網址。</translation>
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
        <translation>從「Velmora阅读」閱讀網站下載雜誌，把每一頁儲存為一個 JPEG。
沒有網址時開啟視窗。給出網址（閱讀頁網址，例如
http://&lt;主站&gt;/magazine/reader_547882.html）時不用視窗也不需要顯示器：
按順序對每個網址進行初始化，下載頁碼範圍並自動補圖，直到每一頁都齊全
或補圖放棄為止，然後打包所要求的電子書。某個網址失敗時，後面的網址照樣進行。

各頁儲存到 DIR/&lt;期刊資料夾&gt;/0001.jpg ……，電子書儲存到 DIR/&lt;期刊資料夾&gt;.cbz、
.pdf 和 .epub；DIR 是 --output 或目前目錄。閱讀頁儲存在
$XDG_CACHE_HOME/velmora-downloader/&lt;條目ID&gt;/index.html。
沒有網址時，--cbz、--pdf 和 --epub 讓視窗在顯示 组图完毕 後把每一期打包到其資料夾旁邊。
同樣的頁面總是得到逐位元組相同的電子書。</translation>
    </message>
    <message>
        <source>Pack each complete issue into &lt;issue folder&gt;.epub (EPUB 3 fixed layout for e-readers, one page per image, JPEGs stored unchanged).</source>
        <translation>把每個完整的期刊打包成 &lt;期刊資料夾&gt;.epub（供電子閱讀器用的 EPUB 3 固定版式，每張圖片一頁，JPEG 原樣儲存）。</translation>
    </message>
    <message>
        <source>Write &lt;issue folder&gt;/info.json once the issue is complete: title, address, ids, the series and number the title names, pages, and per page and per book its size and SHA-256.</source>
        <translation>這一期齊全後寫入 &lt;期刊資料夾&gt;/info.json：
標題、網址、各 ID、標題所寫的刊名和期號、頁數，
以及每一頁和每本電子書的大小和 SHA-256。</translation>
    </message>
    <message>
        <source>Send the cookies of the Netscape cookie FILE (as browser export add-ons write it) with the reader page, the layout query and every tile, each by its domain, path, secure flag and expiry; FILE is read, never written. For issues kept for signed-in readers.</source>
        <translation>隨閱讀頁、頁面佈局查詢和每個圖塊傳送 Netscape
格式 Cookie 檔案 FILE（瀏覽器匯出外掛所寫的格式）
中的 Cookie，各按其網域、路徑、secure 標誌和
過期時間；FILE 只讀不寫。用於只給已登入讀者的期刊。</translation>
    </message>
    <message>
        <source>With --download-archive, stop the queue at the first address already in the archive (for lists with the newest issue first).</source>
        <translation>與 --download-archive 一起使用：在第一個已在存檔中的
網址處停止佇列（用於最新一期排在最前的清單）。</translation>
    </message>
    <message>
        <source>Read the options of FILE instead of the configuration file (see below).</source>
        <translation>讀取 FILE 中的選項，而不是設定檔（見下文）。</translation>
    </message>
    <message>
        <source>Read no configuration file.</source>
        <translation>不讀取設定檔。</translation>
    </message>
    <message>
        <source>--exec needs a command</source>
        <translation>--exec 需要一個命令</translation>
    </message>
    <message>
        <source>--break-on-existing needs --download-archive</source>
        <translation>--break-on-existing 需要 --download-archive</translation>
    </message>
    <message>
        <source>After each issue, also print where its time went: initialise, probes, download, assembly, refill.</source>
        <translation>每期結束後另外顯示用時的分佈：初始化、探測、下載、組圖、補圖。</translation>
    </message>
    <message>
        <source>Send the site&apos;s cookies from the store of BROWSER (firefox, chromium, chrome, brave, edge, vivaldi), its default profile or PROFILE (a name or a folder), as --cookies does. A private copy of the store is read; the browser&apos;s files are never written and the cookies stay in memory.</source>
        <translation>像 --cookies 一樣傳送網站的 Cookie，取自瀏覽器 BROWSER
（firefox、chromium、chrome、brave、edge、vivaldi）
的預設設定檔或 PROFILE（名稱或資料夾）的儲存。
讀取的是儲存的私有副本；瀏覽器的檔案從不寫入，
Cookie 只儲存在記憶體中。</translation>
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
        <translation>進度：
  在終端上，每一期在標準錯誤輸出上有一行即時進度：標題、狀態文字、
  範圍內已取得（所有圖塊都在磁碟上）和已拼合的頁數、每秒圖塊數，
  以及按最近一分鐘的速度估算的剩餘時間。否則每個階段寫一行普通文字。
  結束時仍缺的頁會列出來，並註明其最後一個圖塊或拼合失敗的原因。
  錯誤總是寫到標準錯誤輸出。

結束狀態：
  0    每個網址的每一頁都已齊全（需要時也已打包）
  1    補圖放棄後仍缺某些頁（標準錯誤輸出會列出這些頁及原因），
       或下載、電子書、--exec 命令或 --download-archive 的記錄失敗
  2    用法錯誤：選項有誤、頁碼範圍為空或超出本期的頁數、
       --proxy 不是代理網址、無法建立輸出目錄
  3    某個網址無法讀取：網路、TLS、HTTP 狀態碼、不是閱讀頁，
       或沒有可用的頁面佈局回答
  130  被 Ctrl+C（SIGINT）或 SIGTERM 停止；已完成的頁保留，不會留下
       寫了一半的檔案，再次執行同一命令會接著進行；
       第二個訊號會立即結束程式
  有多個網址時，傳回其中最高的狀態。

環境變數：
  VELMORA_MAIN_HOST     閱讀頁和頁面佈局查詢的 host[:port]
                        （預設 www.velmora.example）
  VELMORA_PICTURE_HOST  頁面圖塊的 host[:port]（預設 pic.velmora.example）
  SSL_CERT_FILE         檢查 HTTPS 網站所用的 CA 證書，代替系統的證書包
                        （/etc/ssl/certs/ca-certificates.crt）
  SSL_CERT_DIR          CA 證書所在的資料夾，代替 /etc/ssl/certs
  XDG_CACHE_HOME        閱讀頁的儲存位置（預設 ~/.cache）
  SOURCE_DATE_EPOCH     寫入電子書的時間（ZIP 條目、EPUB 的修改日期），
                        以 1970 年起的秒數表示；未設定時取標題所寫那一期
                        所在月（或年）的第一天，否則取 1980-01-01
</translation>
    </message>
    <message>
        <source>Trust the CA certificates of the PEM FILE too, besides the system&apos;s, when checking HTTPS sites (reader page, layout query, tiles): for a site whose certificate comes from your own CA.</source>
        <translation>檢查 HTTPS 網站（閱讀頁、頁面佈局查詢、圖塊）時，
除系統的 CA 證書外，也信任 PEM 檔案 FILE 中的
CA 證書：用於證書由你自己的 CA 簽發的網站。</translation>
    </message>
    <message>
        <source>Do not check the certificates of HTTPS sites (a warning says so on every run). Anyone between here and the site can then read and change what is fetched.</source>
        <translation>不檢查 HTTPS 網站的證書（每次執行都會有一條警告）。
這樣本機與網站之間的任何人都能讀取並篡改所取得的內容。</translation>
    </message>
    <message>
        <source>--%1 needs an address to download; without one the window opens, where only --cbz, --pdf, --epub, --cookies, --cookies-from-browser, --ca-certificate and --no-check-certificate apply</source>
        <translation>--%1 需要一個要下載的網址；沒有網址時會開啟視窗，而視窗只接受 --cbz、--pdf、--epub、--cookies、--cookies-from-browser、--ca-certificate 和 --no-check-certificate</translation>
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
        <translation>設定檔：
  $XDG_CONFIG_HOME/velmora-downloader/config（否則為 ~/.config/velmora-downloader/
  config）在命令列之前讀取，命令列的選項優先；--config-location 讀取另一個
  檔案，--ignore-config 不讀取任何設定檔。每行一個選項，寫法與命令列相同，
  值放在空格或 = 之後；跳過空行和 # 註解。視窗從中採用 --cbz、--pdf、--epub、
  --cookies、--cookies-from-browser、--ca-certificate 和 --no-check-certificate。
  例如：
    # 每一期都打包，放進同一個資料夾，只下載一次
    --cbz
    --output ~/Magazines
    --download-archive ~/Magazines/archive.txt
    --cookies ~/.config/velmora-downloader/cookies.txt

需要登入的期刊：
  網站只給已登入讀者的期刊需要瀏覽器的工作階段。
  --cookies-from-browser firefox（或 chromium、chrome、brave、edge、vivaldi；
  冒號後可寫設定檔：「chrome:Profile 1」）從瀏覽器自己的儲存中讀取工作階段，
  瀏覽器執行時也可以：讀取儲存連同其 -wal 日誌的私有副本，只取網站各主機的
  Cookie，只儲存在記憶體中。Chromium 的值會被解密，標為 v11 的值使用桌面金鑰環
  中該瀏覽器的密碼；沒有密碼的值會被跳過並給出警告。也可以把網站的 Cookie
  匯出為 Netscape 格式（「# Netscape HTTP Cookie File」，每行七個以定位字元分隔的
  欄位，接受 #HttpOnly_ 開頭的行），再把該檔案交給 --cookies。網站拒絕的網址
  （HTTP 401 或 403）以狀態 3 結束。

HTTPS 網站：
  https:// 網址全程透過 HTTPS 讀取：閱讀頁、頁面佈局查詢和圖塊。網站的證書
  按系統的 CA 證書和 --ca-certificate 的證書檢查；證書已過期、屬於另一個
  主機名或來自未知的簽發者時，該網址在取得任何圖塊之前以狀態 3 結束。經由
  --proxy 或桌面的代理時用 CONNECT 連線，代理只看到主機，看不到頁面。

每一期之後：
  --exec &apos;cp {cbz} /media/reader/&apos; 在某一期完整（需要時也已打包）後透過
  /bin/sh -c 執行；{} 是期刊資料夾，{cbz}、{pdf}、{epub} 是電子書，{title}
  是標題。每個佔位符就是它的值，作為一個詞，不加引號或寫在 &apos;...&apos; 或 &quot;...&quot;
  裡都可以：shell 絕不會把它當作命令讀取。指令碼可以在 VELMORA_FOLDER、
  VELMORA_CBZ、VELMORA_PDF、VELMORA_EPUB 和 VELMORA_TITLE 中找到這些值。它的輸出
  併入本程式的輸出；失敗會報告出來並使狀態變為 1，佇列繼續進行；Ctrl+C 會結束
  它和本程式。
</translation>
    </message>
    <message>
        <source>Run COMMAND with /bin/sh after each issue that ends complete (and packed when asked): {} is the issue folder, {cbz}, {pdf}, {epub} the books, {title} the title, each its value as one word however it is quoted. A failure makes the status 1.</source>
        <translation>每一期完整結束（需要時也已打包）後用 /bin/sh
執行 COMMAND：{} 是期刊資料夾，{cbz}、{pdf}、{epub}
是電子書，{title} 是標題；無論怎樣加引號，每個都是
它的值，作為一個詞。失敗會使狀態變為 1。</translation>
    </message>
</context>
<context>
    <name>velmora::ConfigFile</name>
    <message>
        <source>cannot read the configuration file &quot;%1&quot;: %2</source>
        <translation>無法讀取設定檔「%1」：%2</translation>
    </message>
    <message>
        <source>it is a folder</source>
        <translation>它是一個資料夾</translation>
    </message>
    <message>
        <source>the configuration file &quot;%1&quot; is larger than 1 MiB</source>
        <translation>設定檔「%1」超過 1 MiB</translation>
    </message>
    <message>
        <source>configuration file &quot;%1&quot;, line %2: %3</source>
        <translation>設定檔「%1」，第 %2 行：%3</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not an option; write one option a line, as on the command line (addresses belong on the command line or in an --input list)</source>
        <translation>&apos;%1&apos; 不是選項；每行寫一個選項，寫法與命令列相同（網址應寫在命令列或 --input 清單中）</translation>
    </message>
    <message>
        <source>%1 takes no value</source>
        <translation>%1 不接受值</translation>
    </message>
    <message>
        <source>the configuration file &quot;%1&quot; (mode %2) belongs to another user (%3); it can run commands, so only a file of your own is read</source>
        <translation>設定檔「%1」（許可權 %2）屬於另一個使用者（%3）；它可以執行命令，因此只讀取你自己的檔案</translation>
    </message>
    <message>
        <source>the configuration file &quot;%1&quot; may be changed by others (mode %2); it can run commands, so it is read only when no one else may write to it (chmod go-w)</source>
        <translation>設定檔「%1」可被他人修改（許可權 %2）；它可以執行命令，因此只在其他人都不能寫入時才讀取（chmod go-w）</translation>
    </message>
</context>
<context>
    <name>velmora::CookieFile</name>
    <message>
        <source>expected 7 fields separated by tabs (domain, subdomains, path, secure, expiry, name, value), found %1</source>
        <translation>應有 7 個以定位字元分隔的欄位（網域、子網域、路徑、secure、過期時間、名稱、值），實際有 %1 個</translation>
    </message>
    <message>
        <source>the domain is empty</source>
        <translation>網域為空</translation>
    </message>
    <message>
        <source>the second field (subdomains) is &quot;%1&quot;, not TRUE or FALSE</source>
        <translation>第二個欄位（子網域）是「%1」，不是 TRUE 或 FALSE</translation>
    </message>
    <message>
        <source>the path &quot;%1&quot; does not start with /</source>
        <translation>路徑「%1」不以 / 開頭</translation>
    </message>
    <message>
        <source>the fourth field (secure) is &quot;%1&quot;, not TRUE or FALSE</source>
        <translation>第四個欄位（secure）是「%1」，不是 TRUE 或 FALSE</translation>
    </message>
    <message>
        <source>the expiry &quot;%1&quot; is not a time in seconds (0 for a session cookie)</source>
        <translation>過期時間「%1」不是以秒計的時間（工作階段 Cookie 為 0）</translation>
    </message>
    <message>
        <source>the cookie has no name</source>
        <translation>Cookie 沒有名稱</translation>
    </message>
    <message>
        <source>cannot read the cookie file &quot;%1&quot;: %2</source>
        <translation>無法讀取 Cookie 檔案「%1」：%2</translation>
    </message>
    <message>
        <source>the cookie file &quot;%1&quot; is larger than %2 MiB: not a cookie file</source>
        <translation>Cookie 檔案「%1」超過 %2 MiB：不是 Cookie 檔案</translation>
    </message>
    <message>
        <source>the line holds a NUL byte</source>
        <translation>該行含有 NUL 位元組</translation>
    </message>
    <message>
        <source>cookie file &quot;%1&quot;, line %2: not a cookie line: %3</source>
        <translation>Cookie 檔案「%1」，第 %2 行：不是 Cookie 行：%3</translation>
    </message>
    <message>
        <source>warning: other users may read the cookie file &quot;%1&quot;, which holds a session (chmod 600 keeps it yours)</source>
        <translation>警告：其他使用者可以讀取 Cookie 檔案「%1」，而它含有工作階段（用 chmod 600 使它只歸你所有）</translation>
    </message>
    <message>
        <source>the site refused access: a sign-in may be needed; give the cookies of a signed-in browser with --cookies FILE or --cookies-from-browser BROWSER</source>
        <translation>網站拒絕存取：可能需要登入；請用 --cookies FILE 或 --cookies-from-browser BROWSER 提供已登入瀏覽器的 Cookie</translation>
    </message>
</context>
<context>
    <name>velmora::DryRun</name>
    <message>
        <source>pages %1 to %2</source>
        <translation>第 %1 到 %2 頁</translation>
    </message>
    <message>
        <source>, and page 0 and page %1 if the site serves them</source>
        <translation>，網站提供時還有第 0 頁和第 %1 頁</translation>
    </message>
    <message>
        <source>, and page 0 if the site serves it</source>
        <translation>，網站提供時還有第 0 頁</translation>
    </message>
    <message>
        <source>, and page %1 if the site serves it</source>
        <translation>，網站提供時還有第 %1 頁</translation>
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
  標題：%2
  頁數：共%3页；%4
  每頁圖塊數：%5
  資料夾：%6
  電子書：%7
</translation>
    </message>
    <message>
        <source>none</source>
        <translation>無</translation>
    </message>
</context>
<context>
    <name>velmora::Error</name>
    <message>
        <source>while fetching %1: %0</source>
        <translation>取得 %1 時出錯：%0</translation>
    </message>
    <message>
        <source>while asking %1 for the page layout: %0</source>
        <translation>向 %1 查詢頁面佈局時出錯：%0</translation>
    </message>
    <message>
        <source>while fetching tile %1: %0</source>
        <translation>取得圖塊 %1 時出錯：%0</translation>
    </message>
    <message>
        <source>while stitching page %1: %0</source>
        <translation>拼合第 %1 頁時出錯：%0</translation>
    </message>
    <message>
        <source>the download has stopped: the folder &quot;%1&quot; does not take the tiles (%0)</source>
        <translation>下載已停止：資料夾「%1」無法寫入圖塊（%0）</translation>
    </message>
    <message>
        <source>the assembly has stopped: the folder &quot;%1&quot; does not take the page images (%0)</source>
        <translation>組圖已停止：資料夾「%1」無法寫入頁面圖片（%0）</translation>
    </message>
    <message>
        <source>the answer is not a complete JPEG image: %0</source>
        <translation>傳回的內容不是完整的 JPEG 圖片：%0</translation>
    </message>
    <message>
        <source>while starting the network library: %1</source>
        <translation>啟動網路庫時出錯：%1</translation>
    </message>
    <message>
        <source>the network library could not create a request</source>
        <translation>網路庫無法建立請求</translation>
    </message>
    <message>
        <source>the request could not be prepared (%1)</source>
        <translation>無法準備請求（%1）</translation>
    </message>
    <message>
        <source>out of memory for the request headers</source>
        <translation>記憶體不足，無法存放請求頭</translation>
    </message>
    <message>
        <source>too slow: less than %1 arrived in %2</source>
        <translation>太慢：%2 內收到的資料不足 %1</translation>
    </message>
    <message>
        <source>too slow: less than %1 arrived from %2 in %3</source>
        <translation>太慢：%3 內從 %2 收到的資料不足 %1</translation>
    </message>
    <message>
        <source>the answer is larger than %1 bytes</source>
        <translation>傳回的內容超過 %1 位元組</translation>
    </message>
    <message>
        <source>only http and https addresses are fetched</source>
        <translation>只能取得 http 和 https 網址</translation>
    </message>
    <message>
        <source>HTTP %1</source>
        <translation>HTTP %1</translation>
    </message>
    <message>
        <source>it does not start with a JPEG start marker</source>
        <translation>它不以 JPEG 起始標記開頭</translation>
    </message>
    <message>
        <source>it has no JPEG end marker (cut short)</source>
        <translation>它沒有 JPEG 結束標記（內容被截斷）</translation>
    </message>
    <message>
        <source>its JPEG header cannot be read (%1)</source>
        <translation>無法讀取它的 JPEG 頭（%1）</translation>
    </message>
    <message>
        <source>cannot write file &quot;%1&quot;: %2</source>
        <translation>無法寫入檔案「%1」：%2</translation>
    </message>
    <message>
        <source>while preparing the conversion from %1 to %2: %3</source>
        <translation>準備從 %1 轉換到 %2 時出錯：%3</translation>
    </message>
    <message>
        <source>while converting %1: %2</source>
        <translation>轉換 %1 時出錯：%2</translation>
    </message>
    <message>
        <source>Property value out of range: maximum %1 is below the minimum %2</source>
        <translation>屬性值超出範圍：最大值 %1 小於最小值 %2</translation>
    </message>
    <message>
        <source>Property value out of range: minimum %1 is above the maximum %2</source>
        <translation>屬性值超出範圍：最小值 %1 大於最大值 %2</translation>
    </message>
    <message>
        <source>the reader page holds no picture address (&quot;%1&quot; within %2 bytes of &quot;%3&quot;)</source>
        <translation>閱讀頁中沒有圖片網址（在「%3」之後 %2 位元組內沒有「%1」）</translation>
    </message>
    <message>
        <source>the page-layout answer is not JSON (%1)</source>
        <translation>頁面佈局的回答不是 JSON（%1）</translation>
    </message>
    <message>
        <source>the page-layout answer is not a JSON object but %1</source>
        <translation>頁面佈局的回答不是 JSON 物件，而是 %1</translation>
    </message>
    <message>
        <source>the page-layout answer has no array &quot;%1&quot; (the member is missing)</source>
        <translation>頁面佈局的回答中沒有陣列「%1」（缺少該成員）</translation>
    </message>
    <message>
        <source>the page-layout answer has no array &quot;%1&quot; (the member is %2)</source>
        <translation>頁面佈局的回答中沒有陣列「%1」（該成員是 %2）</translation>
    </message>
    <message>
        <source>the site reports %1 tiles per page; only issues of 12 to 18 tiles per page can be downloaded</source>
        <translation>網站報告每頁 %1 個圖塊；只能下載每頁 12 到 18 個圖塊的期刊</translation>
    </message>
    <message>
        <source>page image %1 is not on disk after saving it</source>
        <translation>頁面圖片 %1 儲存後不在磁碟上</translation>
    </message>
    <message>
        <source>cannot create a JPEG decompressor (%1)</source>
        <translation>無法建立 JPEG 解碼器（%1）</translation>
    </message>
    <message>
        <source>cannot create a JPEG compressor (%1)</source>
        <translation>無法建立 JPEG 編碼器（%1）</translation>
    </message>
    <message>
        <source>cannot read tile %1</source>
        <translation>無法讀取圖塊 %1</translation>
    </message>
    <message>
        <source>cannot read tile %1 (%2)</source>
        <translation>無法讀取圖塊 %1（%2）</translation>
    </message>
    <message>
        <source>cannot read tile %1 (%2 bytes do not fit in memory)</source>
        <translation>無法讀取圖塊 %1（記憶體放不下 %2 位元組）</translation>
    </message>
    <message>
        <source>tile %1 is not a readable JPEG (%2)</source>
        <translation>圖塊 %1 不是可讀的 JPEG（%2）</translation>
    </message>
    <message>
        <source>tile %1 is not a readable JPEG (no pixels)</source>
        <translation>圖塊 %1 不是可讀的 JPEG（沒有畫素）</translation>
    </message>
    <message>
        <source>the page would be %1x%2 pixels, more than %3 megapixels</source>
        <translation>該頁將有 %1x%2 畫素，超過 %3 百萬畫素</translation>
    </message>
    <message>
        <source>cannot allocate %1 bytes for the page canvas</source>
        <translation>無法為頁面畫布分配 %1 位元組</translation>
    </message>
    <message>
        <source>cannot allocate %1 bytes for the page image</source>
        <translation>無法為頁面圖片分配 %1 位元組</translation>
    </message>
    <message>
        <source>cannot allocate %1 bytes for decoding a CMYK tile</source>
        <translation>無法為解碼 CMYK 圖塊分配 %1 位元組</translation>
    </message>
    <message>
        <source>cannot encode the joined page (%1)</source>
        <translation>無法編碼拼合後的頁面（%1）</translation>
    </message>
    <message>
        <source>cannot encode page image %1 (%2)</source>
        <translation>無法編碼頁面圖片 %1（%2）</translation>
    </message>
    <message>
        <source>cannot delete tile %1 (%2)</source>
        <translation>無法刪除圖塊 %1（%2）</translation>
    </message>
    <message>
        <source>tile %1 is still there after deleting it</source>
        <translation>圖塊 %1 刪除後仍然存在</translation>
    </message>
    <message>
        <source>cannot write the book &quot;%1&quot;: %2</source>
        <translation>無法寫入電子書「%1」：%2</translation>
    </message>
    <message>
        <source>cannot read the page image &quot;%1&quot;</source>
        <translation>無法讀取頁面圖片「%1」</translation>
    </message>
    <message>
        <source>cannot read the page image &quot;%1&quot;: %2</source>
        <translation>無法讀取頁面圖片「%1」：%2</translation>
    </message>
    <message>
        <source>cannot make a book of pages %1 to %2: the range is empty</source>
        <translation>無法用第 %1 到 %2 頁製作電子書：範圍為空</translation>
    </message>
    <message>
        <source>cannot make a book of pages %1 to %2: page %3 (&quot;%4&quot;) is missing</source>
        <translation>無法用第 %1 到 %2 頁製作電子書：缺少第 %3 頁（「%4」）</translation>
    </message>
    <message>
        <source>packing was stopped</source>
        <translation>打包已停止</translation>
    </message>
    <message>
        <source>起始页 %1 is out of range: pages are numbered 0 to %2</source>
        <translation>起始页 %1 超出範圍：頁碼為 0 到 %2</translation>
    </message>
    <message>
        <source>总页数 %1 is out of range: it may be 0 to %2, as pages are numbered 0 to %3</source>
        <translation>总页数 %1 超出範圍：可以是 0 到 %2，因為頁碼為 0 到 %3</translation>
    </message>
    <message>
        <source>Nothing to assemble yet: press 初始化 first and wait until it has read the issue, then press 组图.</source>
        <translation>還沒有可組圖的內容：請先按 初始化，等它讀完這一期，再按 组图。</translation>
    </message>
    <message>
        <source>Nothing to download yet: press 初始化 first and wait until it has read the issue, then press 下载.</source>
        <translation>還沒有可下載的內容：請先按 初始化，等它讀完這一期，再按 下载。</translation>
    </message>
    <message>
        <source>cannot create the output folder &quot;%1&quot;: a file of that name is in the way</source>
        <translation>無法建立輸出資料夾「%1」：已有同名檔案</translation>
    </message>
    <message>
        <source>cannot create the output folder &quot;%1&quot;: %2</source>
        <translation>無法建立輸出資料夾「%1」：%2</translation>
    </message>
    <message>
        <source>stopped</source>
        <translation>已停止</translation>
    </message>
    <message>
        <source>while connecting to %1: %0</source>
        <translation>連線 %1 時：%0</translation>
    </message>
    <message>
        <source>the site&apos;s certificate has expired (%1)</source>
        <translation>網站的證書已過期（%1）</translation>
    </message>
    <message>
        <source>the site&apos;s certificate is not valid yet (%1)</source>
        <translation>網站的證書尚未生效（%1）</translation>
    </message>
    <message>
        <source>the site&apos;s certificate is for another host name than %1 (%2)</source>
        <translation>網站的證書屬於另一個主機名，而不是 %1（%2）</translation>
    </message>
    <message>
        <source>the site&apos;s certificate comes from an unknown issuer, a CA not trusted here (%1); --ca-certificate FILE adds a CA to trust</source>
        <translation>網站的證書來自未知的簽發者，即本機不信任的 CA（%1）；--ca-certificate FILE 可新增要信任的 CA</translation>
    </message>
    <message>
        <source>the site&apos;s certificate is refused (%1)</source>
        <translation>網站的證書被拒絕（%1）</translation>
    </message>
    <message>
        <source>the CA certificates to check the site with cannot be read (%1)</source>
        <translation>無法讀取用來檢查網站的 CA 證書（%1）</translation>
    </message>
</context>
<context>
    <name>velmora::ExecCommand</name>
    <message>
        <source>/bin/sh could not be started: %1</source>
        <translation>無法啟動 /bin/sh：%1</translation>
    </message>
    <message>
        <source>it was ended by a signal</source>
        <translation>它被訊號終止</translation>
    </message>
    <message>
        <source>it exited with status %1</source>
        <translation>它以狀態 %1 結束</translation>
    </message>
</context>
<context>
    <name>velmora::HeadlessRun</name>
    <message>
        <source>cannot create the output directory &quot;%1&quot;</source>
        <translation>無法建立輸出目錄「%1」</translation>
    </message>
    <message>
        <source>wrote %1</source>
        <translation>已寫入 %1</translation>
    </message>
    <message>
        <source>Try &apos;velmora-downloader --help&apos; for more information.</source>
        <translation>執行 &apos;velmora-downloader --help&apos; 以取得更多資訊。</translation>
    </message>
    <message>
        <source>stopped; finished pages are kept</source>
        <translation>已停止；已完成的頁面保留</translation>
    </message>
    <message>
        <source>cannot write the error file &quot;%1&quot;: %2</source>
        <translation>無法寫入錯誤檔案「%1」：%2</translation>
    </message>
</context>
<context>
    <name>velmora::IssueRun</name>
    <message>
        <source>item %1 is in the download archive; skipped</source>
        <translation>條目 %1 已在下載存檔中；已跳過</translation>
    </message>
    <message>
        <source>--break-on-existing: the queue stops here</source>
        <translation>--break-on-existing：佇列在此停止</translation>
    </message>
    <message>
        <source>cannot create the cache folder &quot;%1&quot;</source>
        <translation>無法建立快取資料夾「%1」</translation>
    </message>
    <message>
        <source>pages %1 to %2 reach past the issue&apos;s pages: it shows 共%3页, pages 0 to %3 at most</source>
        <translation>第 %1 到 %2 頁超出了本期的頁數：它顯示 共%3页，頁碼最多為 0 到 %3</translation>
    </message>
    <message>
        <source>nothing to download: the range %1 to %2 is empty</source>
        <translation>沒有要下載的內容：範圍 %1 到 %2 為空</translation>
    </message>
    <message>
        <source>the site serves no page of the issue</source>
        <translation>網站不提供這一期的任何一頁</translation>
    </message>
    <message>
        <source>pages %1 to %2 (共%3页), %4 tiles per page, into &quot;%5&quot;</source>
        <translation>第 %1 到 %2 頁（共%3页），每頁 %4 個圖塊，儲存到「%5」</translation>
    </message>
    <message>
        <source>the run stopped without finishing the range</source>
        <translation>執行在完成範圍之前停止了</translation>
    </message>
    <message>
        <source>wrote %1</source>
        <translation>已寫入 %1</translation>
    </message>
    <message>
        <source>cannot write the download archive &quot;%1&quot;: %2</source>
        <translation>無法寫入下載存檔「%1」：%2</translation>
    </message>
    <message>
        <source>the --exec command failed: %1</source>
        <translation>--exec 命令失敗：%1</translation>
    </message>
</context>
<context>
    <name>velmora::IssueTimings</name>
    <message>
        <source>time: initialise %1 s, probes %2 s, download %3 s, assembly %4 s, refill %5 s, whole issue %6 s</source>
        <translation>用時：初始化 %1 秒，探測 %2 秒，下載 %3 秒，組圖 %4 秒，補圖 %5 秒，整期 %6 秒</translation>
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
        <translation>圖片太大（%1×%2）</translation>
    </message>
    <message>
        <source>connection failed: %1</source>
        <translation>連線失敗：%1</translation>
    </message>
    <message>
        <source>disk error: %1</source>
        <translation>磁碟錯誤：%1</translation>
    </message>
    <message>
        <source>tile %1: %2</source>
        <translation>圖塊 %1：%2</translation>
    </message>
    <message>
        <source>no tile of it failed; it could not be stitched</source>
        <translation>它的圖塊都沒有失敗；但無法拼合</translation>
    </message>
    <message>
        <source>page %1: %2</source>
        <translation>第 %1 頁：%2</translation>
    </message>
    <message>
        <source>and %1 more pages</source>
        <translation>另有 %1 頁</translation>
    </message>
</context>
<context>
    <name>velmora::PageProbe</name>
    <message>
        <source>an empty answer</source>
        <translation>傳回的內容為空</translation>
    </message>
    <message>
        <source>page %1 kept in the range: %2</source>
        <translation>第 %1 頁保留在範圍內：%2</translation>
    </message>
    <message>
        <source>page %1 is not served (%2)</source>
        <translation>網站不提供第 %1 頁（%2）</translation>
    </message>
    <message>
        <source>the site has no page %1</source>
        <translation>網站沒有第 %1 頁</translation>
    </message>
</context>
<context>
    <name>velmora::ProgressLine</name>
    <message>
        <source>%1/%2 pages</source>
        <translation>%1/%2 頁</translation>
    </message>
    <message>
        <source>%1 tiles</source>
        <translation>%1 個圖塊</translation>
    </message>
    <message>
        <source>in %1</source>
        <translation>用時 %1</translation>
    </message>
    <message>
        <source>%1 tiles/s</source>
        <translation>%1 圖塊/秒</translation>
    </message>
    <message>
        <source>ETA %1</source>
        <translation>剩餘 %1</translation>
    </message>
    <message>
        <source>%1 fetched, %2 stitched of %3 pages</source>
        <translation>%3 頁中已取得 %1 頁、已拼合 %2 頁</translation>
    </message>
    <message>
        <source>(%1/%2 pages fetched, %3 joined)</source>
        <translation>（已取得 %1/%2 頁，已拼合 %3 頁）</translation>
    </message>
    <message>
        <source>(%1/%2 pages joined)</source>
        <translation>（已拼合 %1/%2 頁）</translation>
    </message>
</context>
</TS>

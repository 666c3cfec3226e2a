#include "platform/webview_shell_gtk.hpp"

namespace tess::platform {

namespace {

// The user's download folder (XDG's DOWNLOAD directory, else ~/Downloads).
std::filesystem::path download_folder()
{
    char const* special = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    return special ? std::filesystem::path(special) : std::filesystem::path(g_get_home_dir()) / "Downloads";
}

std::filesystem::path unused_download_path(std::filesystem::path const& folder, std::string_view suggested)
{
    auto name = std::filesystem::path(std::string(suggested)).filename();
    if (name.empty() || name == "." || name == "..")
        name = "download";
    auto stem = name.stem().string();
    auto extension = name.extension().string();
    std::error_code error;
    auto path = folder / name;
    for (int number = 1; std::filesystem::exists(path, error); ++number)
        path = folder / (stem + " (" + std::to_string(number) + ")" + extension);
    return path;
}

// What the page saves through a download link goes into the user's
// download folder under a name no file there has yet.
gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer)
{
    auto folder = download_folder();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    auto path = unused_download_path(folder, suggested ? suggested : "");
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    if (!uri)
        return FALSE;
    // A file that appears meanwhile is not replaced: the download fails instead.
    webkit_download_set_allow_overwrite(download, FALSE);
    webkit_download_set_destination(download, uri);
    g_free(uri);
    return TRUE;
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data)
{
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), data);
}

}

void add_download_destination(WebKitWebContext* context)
{
    g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), nullptr);
}

}

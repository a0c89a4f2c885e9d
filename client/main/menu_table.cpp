/*
 * Decides whether a main-menu item is shown to a viewer, from server type, rights string and
 * security level.
 */
#include "client/main/menu_table.h"

#include "client/model/rights.h"

namespace cv::client {

bool menuItemShown(const MenuItemSpec &item, const MenuViewer &viewer) {
    // The two set-up captions are settled by server type alone, before rights or level count.
    if (item.caption == u"&Server Connections") return viewer.serverType == u"Client";
    if (item.caption == u"&Local Server Settings") return viewer.serverType != u"Client";
    if (item.nonproduction && viewer.serverType != u"Nonproduction") return false;
    if (item.right != 0 && !rightAllowed(viewer.rights, item.right)) return false;
    return !item.adminOnly || viewer.securityLvl == u"3";
}

}  // namespace cv::client

# The desktop's name of the window program: its desktop file, its AppStream id
# and the app id of its windows (Wayland finds the icon through it).
set(VARNIX_APP_ID org.varnix.client)

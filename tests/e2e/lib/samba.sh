# A Samba server of the test's own, sourced by the end-to-end scripts that
# reach a share over SMB.
#
#   samba_start WORKDIR GUEST_FOLDER USER_FOLDER [GUEST_SHARE [USER_SHARE]]
#
# starts smbd on 127.0.0.1 at a free unprivileged port, with its configuration,
# state and log below WORKDIR/samba: the guest share GUEST_SHARE (VarnixJobsNW)
# on GUEST_FOLDER, and the share USER_SHARE (VarnixPrivate) on USER_FOLDER for
# the user $SAMBA_USER with the password $SAMBA_PASSWORD; with SAMBA_READ_ONLY=yes
# both shares refuse every write; with SAMBA_MAX_PROTOCOL=NT1 it speaks only
# SMB1 (a server no one has moved on). It sets SAMBA_PORT and
# SAMBA_PID (the leader of smbd's process group). samba_stop ends the group;
# samba_pause and samba_resume stop and continue it (a share that no longer
# answers). Works as root and as an ordinary user: files on the shares belong
# to whoever runs the test.
#
#   samba_scratch
#
# sets work to a new scratch folder; at the script's exit the server stops
# and the folder goes (for scripts with nothing else to clean up).

SAMBA_USER=$(id -un)
SAMBA_PASSWORD=${SAMBA_PASSWORD:-Vx-pass.7}
SAMBA_PORT=
SAMBA_PID=
SAMBA_DIR=

samba_fail() {
    echo "samba: $*" >&2
    [ -n "$SAMBA_DIR" ] && [ -f "$SAMBA_DIR/log/smbd.log" ] && tail -n 30 "$SAMBA_DIR/log/smbd.log" >&2
    return 1
}

samba_port_free() {
    ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

samba_start() {
    local work=$1 guest=$2 private=$3 guest_share=${4:-VarnixJobsNW} user_share=${5:-VarnixPrivate}
    command -v smbd >/dev/null || { samba_fail "smbd is not installed (scripts/install-deps --tests installs samba)"; return 1; }
    SAMBA_DIR="$work/samba"
    mkdir -p "$SAMBA_DIR"/{state,lock,cache,private,pid,log,ncalrpc} "$guest" "$private"
    chmod 0700 "$SAMBA_DIR/private"
    local port
    for _ in $(seq 50); do
        port=$((20000 + RANDOM % 20000))
        samba_port_free "$port" && break
    done
    SAMBA_PORT=$port
    local user
    user=$(id -un)
    cat >"$SAMBA_DIR/smb.conf" <<EOF
[global]
    server role = standalone server
    workgroup = VARNIXTEST
    netbios name = VARNIXTEST
    interfaces = 127.0.0.1
    bind interfaces only = yes
    smb ports = $port
    disable netbios = yes
    state directory = $SAMBA_DIR/state
    lock directory = $SAMBA_DIR/lock
    cache directory = $SAMBA_DIR/cache
    private dir = $SAMBA_DIR/private
    pid directory = $SAMBA_DIR/pid
    ncalrpc dir = $SAMBA_DIR/ncalrpc
    binddns dir = $SAMBA_DIR/private
    log file = $SAMBA_DIR/log/smbd.log
    log level = 1
    passdb backend = tdbsam:$SAMBA_DIR/private/passdb.tdb
    map to guest = Bad User
    guest account = $user
    load printers = no
    printcap name = /dev/null
    disable spoolss = yes
    kernel oplocks = no
    kernel change notify = no
    usershare path =
    unix extensions = no
EOF
    if [ -n "${SAMBA_MAX_PROTOCOL:-}" ]; then
        printf '    server min protocol = %s\n    server max protocol = %s\n' \
            "$SAMBA_MAX_PROTOCOL" "$SAMBA_MAX_PROTOCOL" >>"$SAMBA_DIR/smb.conf"
    fi
    cat >>"$SAMBA_DIR/smb.conf" <<EOF

[$guest_share]
    path = $guest
    read only = ${SAMBA_READ_ONLY:-no}
    guest ok = yes
    force user = $user
    create mask = 0644
    directory mask = 0755

[$user_share]
    path = $private
    read only = ${SAMBA_READ_ONLY:-no}
    guest ok = no
    valid users = $user
    force user = $user
EOF
    printf '%s\n%s\n' "$SAMBA_PASSWORD" "$SAMBA_PASSWORD" |
        pdbedit -s "$SAMBA_DIR/smb.conf" -a -u "$user" -t >"$SAMBA_DIR/log/pdbedit.log" 2>&1 ||
        { cat "$SAMBA_DIR/log/pdbedit.log" >&2; samba_fail "cannot add the user $user"; return 1; }
    # smbd signals its whole process group when it stops: a group of its own.
    setsid smbd -F --no-process-group -s "$SAMBA_DIR/smb.conf" </dev/null \
        >"$SAMBA_DIR/log/stdout.log" 2>&1 &
    SAMBA_PID=$!
    for _ in $(seq 200); do
        kill -0 "$SAMBA_PID" 2>/dev/null || { SAMBA_PID=; samba_fail "smbd ended at its start"; return 1; }
        samba_port_free "$port" || return 0
        sleep 0.05
    done
    samba_fail "smbd does not answer on port $port"
}

samba_scratch() {
    work=$(mktemp -d)
    trap 'samba_stop; rm -rf "$work"' EXIT
}

samba_stop() {
    [ -n "$SAMBA_PID" ] || return 0
    kill -CONT -- "-$SAMBA_PID" 2>/dev/null || true
    kill -TERM -- "-$SAMBA_PID" 2>/dev/null || true
    for _ in $(seq 100); do
        kill -0 -- "-$SAMBA_PID" 2>/dev/null || break
        sleep 0.05
    done
    kill -KILL -- "-$SAMBA_PID" 2>/dev/null || true
    wait "$SAMBA_PID" 2>/dev/null || true
    SAMBA_PID=
}

samba_pause() { kill -STOP -- "-$SAMBA_PID"; }
samba_resume() { kill -CONT -- "-$SAMBA_PID"; }

-- The backend schema the program expects (PostgreSQL 15).
-- Generated from app/demo/contract/*.tsv by tools/contract/make_schema.py; edit the data, not this file.
--
-- Ids are text holding a UUID, as the program treats them (compared and sent as text);
-- text and not uuid because the demo's seeded rows and the tests' fixtures hold ids that
-- are not UUIDs ("inv-demo-1", "b1").
-- Every table the program inserts into has an `id` that defaults to a new UUID and
-- accepts a UUID the client made: every insert carries its own id
-- (on_conflict=id), so a retry after a lost answer stores one row. `created_at` defaults to
-- now(). `tenant_id` is the tenant of the signed-in user: the server fills it on insert and
-- scopes every read to it (row-level security, not part of this file).

SET client_min_messages = warning;

CREATE TABLE public.invoice_items (
    description text,
    discount_pct numeric,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    invoice_id text NOT NULL,
    line_total numeric,
    qty numeric,
    sort integer,
    tenant_id text NOT NULL,  -- filled by the server
    unit text,
    unit_price numeric,
    vat_pct numeric,
    CONSTRAINT invoice_items_pkey PRIMARY KEY (id)
);
CREATE TABLE public.profiles (
    can_create boolean,
    can_delete boolean,
    can_edit boolean,
    can_view boolean,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    module text,
    name text,
    role text,
    tenant_id text NOT NULL,  -- filled by the server
    user_id text,
    CONSTRAINT profiles_pkey PRIMARY KEY (id)
);
CREATE TABLE public.registered_devices (
    app_version text,
    branch_id text,
    device_name text NOT NULL,
    device_token text,
    device_type text,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    is_active boolean NOT NULL DEFAULT true,
    last_seen timestamptz,
    main text,
    notes text,
    platform text,
    registered_at timestamptz NOT NULL DEFAULT now(),  -- filled by the server
    tenant_id text NOT NULL,  -- filled by the server
    user_id text,
    CONSTRAINT registered_devices_pkey PRIMARY KEY (id),
    CONSTRAINT registered_devices_device_token_key UNIQUE (device_token)
);
CREATE TABLE public.role_permissions (
    can_create boolean,
    can_delete boolean,
    can_edit boolean,
    can_view boolean,
    module text NOT NULL,
    role_id text NOT NULL,
    tenant_id text NOT NULL,  -- filled by the server
    CONSTRAINT role_permissions_pkey PRIMARY KEY (role_id, module)
);
CREATE TABLE public.screen_visits (
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    screen_key text,
    visited_at timestamptz,
    CONSTRAINT screen_visits_pkey PRIMARY KEY (id)
);
CREATE TABLE public.user_permission_overrides (
    can_create boolean,
    can_delete boolean,
    can_edit boolean,
    can_view boolean,
    module text NOT NULL,
    tenant_id text NOT NULL,  -- filled by the server
    user_id text NOT NULL,
    CONSTRAINT user_permission_overrides_pkey PRIMARY KEY (user_id, module)
);
CREATE TABLE public.broadcast_messages (
    body text,
    created_at timestamptz DEFAULT now(),
    created_by_name text,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    queue text,
    settings text,
    tenant_id text NOT NULL,  -- filled by the server
    title text,
    CONSTRAINT broadcast_messages_pkey PRIMARY KEY (id)
);
CREATE TABLE public.tasks (
    branch_id text,
    category text,
    created_at timestamptz DEFAULT now(),
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    is_done boolean,
    priority text,
    status text,
    tenant_id text NOT NULL,  -- filled by the server
    title text,
    title_ar text,
    CONSTRAINT tasks_pkey PRIMARY KEY (id)
);
CREATE TABLE public.access_requests (
    approved_branch_id text,
    branch_id text,
    created_at timestamptz DEFAULT now(),
    decided_at timestamptz,
    email text,
    employee_code text,
    full_name text,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    matched_employee_id text,
    phone text,
    position text,
    reason jsonb,
    role_id text,
    status text,
    tenant_id text NOT NULL,  -- filled by the server
    CONSTRAINT access_requests_pkey PRIMARY KEY (id)
);
CREATE TABLE public.tenants (
    apex_pos text,
    biotime text,
    brands text[],
    country text,
    currency text,
    features jsonb,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    name text,
    onboarding_completed text,
    settings text,
    talabat text,
    CONSTRAINT tenants_pkey PRIMARY KEY (id)
);
CREATE TABLE public.activity_events (
    actor_name text,
    branch_id text,
    branch_name text,
    description text,
    event_type text,
    happened_at timestamptz,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    metadata jsonb,
    module text,
    record_id text,
    record_table text,
    severity text,
    tenant_id text NOT NULL,  -- filled by the server
    title text,
    CONSTRAINT activity_events_pkey PRIMARY KEY (id)
);
CREATE TABLE public.card_settlements (
    amex text,
    batch_number text,
    branch_id text NOT NULL,
    card_total numeric,
    cash_total numeric,
    grand_total numeric,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    mastercard text,
    meeza text,
    other_card text,
    pos_revenue text,
    raw_json text,
    receipt_url text,
    reconciled text,
    ref_id text,
    settled_on text,
    source text,
    tenant_id text NOT NULL,  -- filled by the server
    terminal_id text,
    txn_count integer,
    variance text,
    visa text,
    CONSTRAINT card_settlements_pkey PRIMARY KEY (id),
    CONSTRAINT card_settlements_tenant_id_branch_id_settled_on_terminal_id_batch_number_key UNIQUE (tenant_id, branch_id, settled_on, terminal_id, batch_number)
);
CREATE TABLE public.talabat_orders (
    branch text,
    branch_code text,
    brand text,
    customer_name text,
    customer_phone text,
    delivery_fee text,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    item_count integer,
    items text,
    order_date date,
    order_no text,
    order_time text,
    payment_method text,
    service_fee text,
    store text,
    subtotal numeric,
    tenant_id text NOT NULL,  -- filled by the server
    total numeric,
    CONSTRAINT talabat_orders_pkey PRIMARY KEY (id)
);
CREATE TABLE public.branch_targets (
    branch_id text NOT NULL,
    period date NOT NULL,
    target_amount numeric,
    tenant_id text NOT NULL,  -- filled by the server
    CONSTRAINT branch_targets_pkey PRIMARY KEY (branch_id, period)
);
CREATE TABLE public.report_schedules (
    ai_prompt text,
    channel text,
    created_at timestamptz DEFAULT now(),
    day_of_month text,
    day_of_week text,
    frequency text,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    is_active boolean,
    last_sent_at timestamptz,
    name text,
    recipients text,
    report_type text,
    report_types text,
    send_time text,
    tenant_id text NOT NULL,  -- filled by the server
    CONSTRAINT report_schedules_pkey PRIMARY KEY (id)
);
CREATE TABLE public.sms_credit_ledger (
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    created_at timestamptz DEFAULT now(),
    delta text,
    reason text,
    tenant_id text NOT NULL,  -- filled by the server
    CONSTRAINT sms_credit_ledger_pkey PRIMARY KEY (id)
);
CREATE TABLE public.sms_log (
    created_at timestamptz DEFAULT now(),
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    tenant_id text NOT NULL,  -- filled by the server
    CONSTRAINT sms_log_pkey PRIMARY KEY (id)
);
CREATE TABLE public.talabat_customers (
    area text,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    last_branch text,
    last_brand text,
    last_items text,
    last_order_date date,
    name text,
    order_count numeric,
    phone text,
    total_spent numeric,
    CONSTRAINT talabat_customers_pkey PRIMARY KEY (id)
);
CREATE TABLE public.delivery_vouchers (
    brand text,
    cheque_photo_url jsonb,
    created_at timestamptz DEFAULT now(),
    created_by text,
    discount_pct numeric,
    expires_at timestamptz,
    guest_name text,
    guest_phone text,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    redeemed_at timestamptz,
    redeemed_by text,
    scope text,
    status text,
    tenant_id text NOT NULL,  -- filled by the server
    token text,
    tr text,
    voucher_photo_url text,
    CONSTRAINT delivery_vouchers_pkey PRIMARY KEY (id)
);
CREATE TABLE public.floor_rooms (
    branch_id text,
    h numeric,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    name text,
    tenant_id text NOT NULL,  -- filled by the server
    w numeric,
    x numeric,
    y numeric,
    CONSTRAINT floor_rooms_pkey PRIMARY KEY (id)
);
CREATE TABLE public.live_table_feed (
    branch_id text,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    updated_at timestamptz,
    CONSTRAINT live_table_feed_pkey PRIMARY KEY (id)
);
CREATE TABLE public.live_tables (
    branch_id text NOT NULL,
    covers numeric,
    items text,
    opened_at timestamptz,
    table_no text NOT NULL,
    total numeric,
    updated_at timestamptz,
    waiter text,
    CONSTRAINT live_tables_pkey PRIMARY KEY (branch_id, table_no)
);
CREATE TABLE public.table_maps (
    bill numeric,
    branch_id text,
    covers integer,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    label text,
    opened_at timestamptz,
    orientation text,
    pos_x numeric,
    pos_y numeric,
    rotation numeric,
    shape text,
    status text,
    table_no integer,
    tenant_id text NOT NULL,  -- filled by the server
    updated_at timestamptz,
    zone text,
    CONSTRAINT table_maps_pkey PRIMARY KEY (id)
);
CREATE TABLE public.table_turns (
    branch_id text,
    date date,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    table_map_id text,
    table_no integer,
    tenant_id text NOT NULL,  -- filled by the server
    CONSTRAINT table_turns_pkey PRIMARY KEY (id)
);
CREATE TABLE public.branches (
    brand_id text,
    created_at timestamptz DEFAULT now(),
    floorplan_url text,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    is_active boolean NOT NULL DEFAULT true,
    is_back_office boolean,
    location text,
    manager_phone text,
    name text,
    phone text,
    status text,
    tenant_id text NOT NULL,  -- filled by the server
    tripadvisor_rating text,
    tripadvisor_review_count integer,
    tripadvisor_url text,
    CONSTRAINT branches_pkey PRIMARY KEY (id)
);
CREATE TABLE public.cctv_reports (
    branch_id text,
    created_at timestamptz DEFAULT now(),
    details text,
    details_en text,  -- filled by the server
    employee_id text,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    image_url text,
    incident_time text,
    media_types text[],
    media_urls text[],
    mgr_action text,
    mgr_comment text,
    mgr_comment_en text,
    report_type text,
    report_type_ar text,
    reported_by text,
    tenant_id text NOT NULL,  -- filled by the server
    CONSTRAINT cctv_reports_pkey PRIMARY KEY (id)
);
CREATE TABLE public.job_openings (
    applicants numeric,
    branch_id text,
    branch_name text,
    created_at timestamptz DEFAULT now(),
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    posted_at timestamptz,
    status text NOT NULL DEFAULT 'active',
    tenant_id text NOT NULL,  -- filled by the server
    title text,
    type text,
    urgent boolean,
    CONSTRAINT job_openings_pkey PRIMARY KEY (id)
);
CREATE TABLE public.outlets_coords (
    branch_id text,
    filled numeric,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    latitude numeric,
    longitude numeric,
    radius_m integer,
    tenant_id text NOT NULL,  -- filled by the server
    updated_at timestamptz,
    CONSTRAINT outlets_coords_pkey PRIMARY KEY (id),
    CONSTRAINT outlets_coords_branch_id_key UNIQUE (branch_id)
);
CREATE TABLE public.task_list_items (
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    list_id text,
    sort integer,
    tenant_id text NOT NULL,  -- filled by the server
    title text NOT NULL,
    title_ar text,
    CONSTRAINT task_list_items_pkey PRIMARY KEY (id)
);
CREATE TABLE public.task_lists (
    active boolean,
    brand_id text,
    frequency text,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    name text NOT NULL,
    name_ar text,
    tenant_id text NOT NULL,  -- filled by the server
    CONSTRAINT task_lists_pkey PRIMARY KEY (id)
);
CREATE TABLE public.task_report_items (
    done text,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    item_id text,
    note text,
    report_id text,
    tenant_id text NOT NULL,  -- filled by the server
    title text,
    CONSTRAINT task_report_items_pkey PRIMARY KEY (id)
);
CREATE TABLE public.task_reports (
    branch_id text,
    brand_id text,
    created_at timestamptz DEFAULT now(),
    employee_id text,
    gps_lat text,
    gps_lng text,
    gps_ok text,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    items_done text,
    items_total numeric,
    list_id text NOT NULL,
    otp_verified text,
    outlet_url text,
    selfie_url text,
    status text,
    tenant_id text NOT NULL,  -- filled by the server
    CONSTRAINT task_reports_pkey PRIMARY KEY (id)
);
CREATE TABLE public.ai_conversations (
    context_type text,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    tenant_id text NOT NULL,  -- filled by the server
    title text,
    user_id text,
    CONSTRAINT ai_conversations_pkey PRIMARY KEY (id)
);
CREATE TABLE public.ai_messages (
    content text,
    conversation_id text,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    role text,
    source text,
    tenant_id text NOT NULL,  -- filled by the server
    CONSTRAINT ai_messages_pkey PRIMARY KEY (id)
);
CREATE TABLE public.alerts (
    branch_id text,
    created_at timestamptz DEFAULT now(),
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    is_read boolean NOT NULL DEFAULT false,
    message text,
    ref_id text,
    ref_table text,
    tenant_id text NOT NULL,  -- filled by the server
    type text,
    CONSTRAINT alerts_pkey PRIMARY KEY (id)
);
CREATE TABLE public.brands (
    code text,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    name text,
    tenant_id text NOT NULL,  -- filled by the server
    CONSTRAINT brands_pkey PRIMARY KEY (id)
);
CREATE TABLE public.equipment (
    branch_id text,
    brand_id text,
    category text,
    frequency_days text,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    model text,
    name text,
    name_ar text,
    next_due text,
    qr_code text,
    serial_no text,
    status text,
    task_name text,
    tenant_id text NOT NULL,  -- filled by the server
    tr text,
    CONSTRAINT equipment_pkey PRIMARY KEY (id)
);
CREATE TABLE public.equipment_pm_schedules (
    equipment_id text,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    interval_days numeric,
    last_done_at timestamptz,
    next_due_at timestamptz,
    task_name text,
    tenant_id text NOT NULL,  -- filled by the server
    CONSTRAINT equipment_pm_schedules_pkey PRIMARY KEY (id)
);
CREATE TABLE public.equipment_service_logs (
    done_at timestamptz,
    done_by_name text,
    equipment_id text,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    notes text,
    schedule_id text,
    task_name text,
    tenant_id text NOT NULL,  -- filled by the server
    tr text,
    CONSTRAINT equipment_service_logs_pkey PRIMARY KEY (id)
);
CREATE TABLE public.it_requests (
    branch_id text,
    category text,
    created_at timestamptz DEFAULT now(),
    description text,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    photo_url text,
    priority text,
    status text NOT NULL DEFAULT 'pending',
    tenant_id text NOT NULL,  -- filled by the server
    title text NOT NULL,
    CONSTRAINT it_requests_pkey PRIMARY KEY (id)
);
CREATE TABLE public.maintenance_dispatch (
    assigned_technician_id text,
    claimed_at timestamptz,
    created_at timestamptz DEFAULT now(),
    created_by text,
    eta_date date,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    is_outsource boolean,
    request_id text,
    status text,
    technician_id text,
    tenant_id text NOT NULL,  -- filled by the server
    token text NOT NULL DEFAULT gen_random_uuid()::text,  -- filled by the server
    trade text,
    CONSTRAINT maintenance_dispatch_pkey PRIMARY KEY (id)
);
CREATE TABLE public.maintenance_parts (
    created_at timestamptz DEFAULT now(),
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    part_name text,
    qty numeric,
    request_id text,
    status text,
    tenant_id text NOT NULL,  -- filled by the server
    total_cost numeric,
    unit_cost numeric,
    CONSTRAINT maintenance_parts_pkey PRIMARY KEY (id)
);
CREATE TABLE public.maintenance_requests (
    assigned_technician_id text,
    assigned_to text,
    branch_id text NOT NULL,
    brand_id text,
    category text,
    checklist text,
    claimed_at timestamptz,
    completed_at timestamptz,
    created_at timestamptz DEFAULT now(),
    description text,
    description_ar text,
    equipment_id text,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    media_type text,
    next_due text,
    photo_url text,
    pm_due_date date,
    pm_schedule_id text,
    priority text,
    reported_by text,
    reported_by_email text,
    reported_by_name text,
    resolved_at timestamptz,
    status text,
    tenant_id text NOT NULL,  -- filled by the server
    title text,
    trade text,
    video_url text,
    CONSTRAINT maintenance_requests_pkey PRIMARY KEY (id)
);
CREATE TABLE public.maintenance_technicians (
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    is_active boolean,
    is_outsource boolean,
    name text NOT NULL,
    notes text,
    phones text[],
    tenant_id text NOT NULL,  -- filled by the server
    trades text[],
    user_id text,
    CONSTRAINT maintenance_technicians_pkey PRIMARY KEY (id)
);
CREATE TABLE public.maintenance_trades (
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    is_active boolean,
    name text NOT NULL,
    name_ar text,
    sort integer,
    tenant_id text NOT NULL,  -- filled by the server
    trades text[],
    CONSTRAINT maintenance_trades_pkey PRIMARY KEY (id)
);
CREATE TABLE public.preventive_schedules (
    branch_id text,
    checklist jsonb,
    description text,
    equipment_id text,
    frequency_days integer,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    is_active boolean,
    last_done date,
    next_due date,
    priority text,
    require_photos boolean,
    safety_instructions text,
    task_name text NOT NULL,
    tenant_id text NOT NULL,  -- filled by the server
    CONSTRAINT preventive_schedules_pkey PRIMARY KEY (id)
);
CREATE TABLE public.tenant_users (
    created_at timestamptz DEFAULT now(),
    department text,
    display_name text,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    key text,
    load text,
    loaded text,
    permission_overrides text,
    phone text,
    role text,
    role_id text,
    role_key text,
    tenant_id text NOT NULL,  -- filled by the server
    user_id text,
    CONSTRAINT tenant_users_pkey PRIMARY KEY (id)
);
CREATE TABLE public.cycle_count_lines (
    counted_at timestamptz,
    counted_qty numeric,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    notes text,
    opened text,
    product_id text,
    product_name text,
    session_id text NOT NULL,
    status text,
    system_qty numeric,
    unit text,
    unit_cost numeric,
    CONSTRAINT cycle_count_lines_pkey PRIMARY KEY (id)
);
CREATE TABLE public.cycle_count_sessions (
    branch_id text NOT NULL,
    category_filter text,
    closed_at timestamptz,
    count_type text,
    counted_qty numeric,
    created_at timestamptz DEFAULT now(),
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    notes text,
    opened_at timestamptz,
    status text,
    tenant_id text NOT NULL,  -- filled by the server
    CONSTRAINT cycle_count_sessions_pkey PRIMARY KEY (id)
);
CREATE TABLE public.global_products (
    ai_check text,
    ai_passed boolean,
    barcode text,
    brand text,
    category text,
    created_at timestamptz DEFAULT now(),
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    name text,
    product_id text,
    status text,
    tenant_id text NOT NULL,  -- filled by the server
    unit text,
    wac numeric,
    weight numeric,
    CONSTRAINT global_products_pkey PRIMARY KEY (id)
);
CREATE TABLE public.kitchen_labels (
    batch text,
    chef text,
    created_at timestamptz DEFAULT now(),
    expiry_date timestamp,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    label_id text,
    name text,
    notes text,
    production_date timestamp,
    quantity text,
    CONSTRAINT kitchen_labels_pkey PRIMARY KEY (id)
);
CREATE TABLE public.stock_on_hand (
    avg_cost numeric,
    product_id text NOT NULL,
    product_name text,
    qty_on_hand numeric,
    tenant_id text NOT NULL,  -- filled by the server
    total_value numeric,
    unit text,
    CONSTRAINT stock_on_hand_pkey PRIMARY KEY (tenant_id, product_id)
);
CREATE TABLE public.stock_transfer_lines (
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    product_id text,
    product_name text,
    qty_received numeric,
    qty_sent numeric,
    tenant_id text NOT NULL,  -- filled by the server
    transfer_id text,
    unit text,
    unit_cost numeric,
    CONSTRAINT stock_transfer_lines_pkey PRIMARY KEY (id)
);
CREATE TABLE public.stock_transfers (
    from_branch_id text,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    status text,
    tenant_id text NOT NULL,  -- filled by the server
    to_branch_id text,
    transfer_date date,
    transfer_no text,
    CONSTRAINT stock_transfers_pkey PRIMARY KEY (id)
);
CREATE TABLE public.store_requisition_items (
    approval_notes text,
    code text,
    department text,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    name_ar text,
    notes text,
    product_master_id text,
    qty_dispatched numeric,  -- filled by the server
    qty_on_hand numeric,
    qty_received numeric,  -- filled by the server
    qty_requested numeric,
    requisition_id text NOT NULL,
    status text,
    tenant_id text NOT NULL,  -- filled by the server
    unit text,
    inventory_id text,
    CONSTRAINT store_requisition_items_pkey PRIMARY KEY (id)
);
CREATE TABLE public.store_requisitions (
    approval_notes text,
    approved_at timestamptz,
    approved_by text,
    branch_id text NOT NULL,
    brand_id text,
    created_at timestamptz DEFAULT now(),
    department text,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    notes text,
    qty_dispatched numeric,
    qty_requested numeric,
    status text,
    submitted_by text,
    tenant_id text NOT NULL,  -- filled by the server
    CONSTRAINT store_requisitions_pkey PRIMARY KEY (id)
);
CREATE TABLE public.ck_items (
    category text,
    item_code text NOT NULL,
    name_ar text,
    name_en text,
    price_per_kg numeric,
    price_per_unit numeric,
    tenant_id text NOT NULL,  -- filled by the server
    unit text,
    CONSTRAINT ck_items_pkey PRIMARY KEY (tenant_id, item_code)
);
CREATE TABLE public.po_items (
    created_at timestamptz DEFAULT now(),
    expiry_date date,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    item_name text,
    notes text,
    po_id text NOT NULL,
    product_master_id text,
    qty_received numeric,
    quantity numeric,
    tenant_id text NOT NULL,  -- filled by the server
    unit text,
    unit_price numeric,
    CONSTRAINT po_items_pkey PRIMARY KEY (id)
);
CREATE TABLE public.product_master (
    barcode text,
    barcode_source text,
    barcode_status text,
    brand_id text,
    code text,
    created_at timestamptz DEFAULT now(),
    department text,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    image_url text,
    is_active boolean,
    name_ar text,
    name_en text,
    par_level numeric,
    supplier_id text,
    tenant_id text NOT NULL,  -- filled by the server
    unit text,
    CONSTRAINT product_master_pkey PRIMARY KEY (id)
);
CREATE TABLE public.purchase_invoice_items (
    code text,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    invoice_id text NOT NULL,
    line_total numeric,
    name text,
    product_id text,
    qty numeric,
    tenant_id text NOT NULL,  -- filled by the server
    unit text,
    unit_price numeric,
    CONSTRAINT purchase_invoice_items_pkey PRIMARY KEY (id)
);
CREATE TABLE public.purchase_invoice_lines (
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    code text,
    copied text,
    invoice_id text,
    line_total numeric,
    product_id text,
    product_name text,
    qty numeric,
    status text,
    tenant_id text NOT NULL,  -- filled by the server
    unit text,
    unit_price numeric,
    CONSTRAINT purchase_invoice_lines_pkey PRIMARY KEY (id)
);
CREATE TABLE public.purchase_invoices (
    currency text,
    file_url text,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    invoice_date date,
    invoice_no text,
    po_id text,
    source text,
    status text,
    subtotal numeric,
    supplier_id text,
    supplier_name text,
    tax text,
    tenant_id text NOT NULL,  -- filled by the server
    total numeric,
    CONSTRAINT purchase_invoices_pkey PRIMARY KEY (id)
);
CREATE TABLE public.purchase_orders (
    amount numeric,
    branch_id text,
    category text,
    created_at timestamptz DEFAULT now(),
    expected_delivery date,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    notes text,
    order_date date,  -- filled by the server
    placed_at timestamptz,
    po_number text,
    status text,
    supplier text,
    supplier_id text,
    tenant_id text NOT NULL,  -- filled by the server
    CONSTRAINT purchase_orders_pkey PRIMARY KEY (id)
);
CREATE TABLE public.rfq_bids (
    awarded boolean NOT NULL DEFAULT false,  -- filled by the server
    created_at timestamptz DEFAULT now(),
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    lead_time_days integer,
    notes text,
    rfq_id text,
    supplier_id text NOT NULL,
    tenant_id text NOT NULL,  -- filled by the server
    total numeric,
    CONSTRAINT rfq_bids_pkey PRIMARY KEY (id)
);
CREATE TABLE public.rfqs (
    branch_id text,
    created_at timestamptz DEFAULT now(),
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    needed_by date,
    status text,
    tenant_id text NOT NULL,  -- filled by the server
    title text NOT NULL,
    CONSTRAINT rfqs_pkey PRIMARY KEY (id)
);
CREATE TABLE public.suppliers (
    bank_account_no text,
    bank_iban text,
    bank_name text,
    bank_swift text,
    category text,
    contact text,
    contract_end date,
    contract_start date,
    email text,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    is_active boolean,
    is_direct_order boolean,
    name_ar text,
    name_en text,
    payment_terms text,
    payment_terms_days integer,
    phone text,
    status text,
    supplier_name text,
    tax_card_no text,
    tenant_id text NOT NULL,  -- filled by the server
    trade_license_no text,
    whatsapp_number text,
    CONSTRAINT suppliers_pkey PRIMARY KEY (id)
);
CREATE TABLE public.demand_forecasts (
    actual_qty numeric,
    branch_id text,
    created_at timestamptz DEFAULT now(),
    forecast_qty numeric,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    method text,
    period text,
    product_ref text,
    tenant_id text NOT NULL,  -- filled by the server
    CONSTRAINT demand_forecasts_pkey PRIMARY KEY (id)
);
CREATE TABLE public.menu_item_categories (
    category text,
    item_code text NOT NULL,
    updated_at timestamptz,
    CONSTRAINT menu_item_categories_pkey PRIMARY KEY (item_code)
);
CREATE TABLE public.production_order_inputs (
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    input_name text,
    input_name_ar text,
    line_value text,
    order_id text,
    qty numeric,
    unit text,
    unit_price numeric,
    CONSTRAINT production_order_inputs_pkey PRIMARY KEY (id)
);
CREATE TABLE public.production_order_outputs (
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    actual_cost_kg numeric,
    actual_value text,
    is_waste boolean,
    order_id text,
    output_name text,
    output_name_ar text,
    pieces text,
    portion_weight_kg numeric,
    weight numeric,
    CONSTRAINT production_order_outputs_pkey PRIMARY KEY (id)
);
CREATE TABLE public.production_orders (
    department text,
    gross_weight numeric,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    input_name text,
    input_name_ar text,
    input_value numeric,
    loading_factor numeric,
    order_date date,
    serial_no text,
    status text,
    supplier_name text,
    tenant_id text NOT NULL,  -- filled by the server
    waste_pct numeric,
    CONSTRAINT production_orders_pkey PRIMARY KEY (id)
);
CREATE TABLE public.recipe_ingredients (
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    ingredient_name text,
    product_id text,
    qty numeric,
    recipe_id text NOT NULL,
    tenant_id text NOT NULL,  -- filled by the server
    unit text,
    wac_at_entry text,
    CONSTRAINT recipe_ingredients_pkey PRIMARY KEY (id)
);
CREATE TABLE public.recipes (
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    name text,
    name_ar text,
    selling_price numeric,
    tenant_id text NOT NULL,  -- filled by the server
    CONSTRAINT recipes_pkey PRIMARY KEY (id)
);
CREATE TABLE public.reorder_suggestions (
    branch_id text,
    created_at timestamptz DEFAULT now(),
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    product_ref text,
    reason text,
    suggested_qty numeric,
    tenant_id text NOT NULL,  -- filled by the server
    CONSTRAINT reorder_suggestions_pkey PRIMARY KEY (id)
);
CREATE TABLE public.waste_log (
    branch_id text,
    category text,
    cost numeric,
    created_at timestamptz DEFAULT now(),
    date date,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    item_name text,
    photo_url text,
    quantity numeric,
    reason text,
    tenant_id text NOT NULL,  -- filled by the server
    unit text,
    CONSTRAINT waste_log_pkey PRIMARY KEY (id)
);
CREATE TABLE public.attendance (
    branch_id text,
    clock_in timestamptz,
    clock_out timestamptz,
    date date,
    employee_id text NOT NULL,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    status text,
    tenant_id text NOT NULL,  -- filled by the server
    CONSTRAINT attendance_pkey PRIMARY KEY (id)
);
CREATE TABLE public.contracts (
    employee_id text NOT NULL,
    end_date date,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    name text,
    notes text,
    role text,
    start_date date,
    status text,
    tenant_id text NOT NULL,  -- filled by the server
    type text,
    CONSTRAINT contracts_pkey PRIMARY KEY (id)
);
CREATE TABLE public.employee_allowances (
    allowance_type text,
    amount numeric,
    employee_id text,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    tenant_id text NOT NULL,  -- filled by the server
    CONSTRAINT employee_allowances_pkey PRIMARY KEY (id),
    CONSTRAINT employee_allowances_employee_id_allowance_type_key UNIQUE (employee_id, allowance_type)
);
CREATE TABLE public.employee_bank_accounts (
    account_number text,
    bank_code text,
    bank_id text,
    bank_name text,
    employee_id text,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    is_primary boolean,
    name text[],
    pay_method text,
    tenant_id text NOT NULL,  -- filled by the server
    CONSTRAINT employee_bank_accounts_pkey PRIMARY KEY (id)
);
CREATE TABLE public.employee_documents (
    doc_name text,
    doc_path jsonb,
    file_name jsonb,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    ihalvern_id text,
    tenant_id text NOT NULL,  -- filled by the server
    uploaded_on text,
    CONSTRAINT employee_documents_pkey PRIMARY KEY (id)
);
CREATE TABLE public.employees (
    bank_account text,
    bank_code text,
    bank_id text,
    bank_ledger text,
    bank_name text,
    branch text,
    branch_id text,
    branch_name text,
    cash_recipient_id text,
    created_at timestamptz DEFAULT now(),
    department text,
    email text,
    employee_id text,
    hire_date date,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    ihalvern_id text,
    ins_sal text,
    insurance_no text,
    is_active boolean,
    last_working_day text,
    matched_employee_id text,
    name text,
    name_ar text,
    national_id text,
    pay_method text,
    phone text,
    photo_url text,
    position_ar text,
    role text,
    salary numeric,
    separation_date date,
    status text,
    tenant_id text NOT NULL,  -- filled by the server
    waiter_name text,
    CONSTRAINT employees_pkey PRIMARY KEY (id)
);
CREATE TABLE public.esign_documents (
    branch_id text,
    created_at timestamptz DEFAULT now(),
    doc_type text,
    file_path text,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    status text,
    tenant_id text NOT NULL,  -- filled by the server
    title text NOT NULL,
    CONSTRAINT esign_documents_pkey PRIMARY KEY (id)
);
CREATE TABLE public.esign_signatures (
    document_id text,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    signature_text text NOT NULL,
    signed_at timestamptz,
    signer_name text NOT NULL,
    signer_role text,
    tenant_id text NOT NULL,  -- filled by the server
    CONSTRAINT esign_signatures_pkey PRIMARY KEY (id)
);
CREATE TABLE public.holidays (
    date date,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    name text NOT NULL,
    tenant_id text NOT NULL,  -- filled by the server
    type text,
    CONSTRAINT holidays_pkey PRIMARY KEY (id)
);
CREATE TABLE public.leave_balances (
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    a_bal text,
    al_bal text,
    ihalvern_id text,
    o_bal text,
    ph_bal text,
    s_bal text,
    tenant_id text NOT NULL,  -- filled by the server
    ul_bal text,
    CONSTRAINT leave_balances_pkey PRIMARY KEY (id)
);
CREATE TABLE public.leave_entitlements (
    balance numeric,
    carried_over numeric NOT NULL DEFAULT 0,
    employee_id text,
    entitled_days numeric,
    entitlement text,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    leave_type text,
    taken text,
    taken_days numeric NOT NULL DEFAULT 0,
    tenant_id text NOT NULL,  -- filled by the server
    year integer,
    CONSTRAINT leave_entitlements_pkey PRIMARY KEY (id),
    CONSTRAINT leave_entitlements_tenant_id_employee_id_year_leave_type_key UNIQUE (tenant_id, employee_id, year, leave_type)
);
CREATE TABLE public.leave_requests (
    balance numeric,
    branch_id text,
    created_at timestamptz DEFAULT now(),
    days numeric,
    decided_at timestamptz,
    employee_id text NOT NULL,
    entitlement text,
    from_date date,
    hire_date date,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    leave_type text,
    notes text,
    paid boolean,
    status text,
    taken text,
    tenant_id text NOT NULL,  -- filled by the server
    to_date date,
    CONSTRAINT leave_requests_pkey PRIMARY KEY (id)
);
CREATE TABLE public.misconducts (
    created_at timestamptz DEFAULT now(),
    description text,
    employee_id text NOT NULL,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    name text,
    role text,
    status text,
    tenant_id text NOT NULL,  -- filled by the server
    type text,
    CONSTRAINT misconducts_pkey PRIMARY KEY (id)
);
CREATE TABLE public.overtime_logs (
    amount numeric,
    date date,
    employee_id text NOT NULL,
    hours numeric,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    name text,
    reason text,
    role text,
    tenant_id text NOT NULL,  -- filled by the server
    CONSTRAINT overtime_logs_pkey PRIMARY KEY (id)
);
CREATE TABLE public.payroll_history (
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    a_day text,
    basic_sal text,
    d_day text,
    ihalvern_id text,
    med_ins text,
    net_pay numeric,
    o_day text,
    pay_mnth numeric,
    pay_yr text,
    s_day text,
    si_empl text,
    tax text,
    tenant_id text NOT NULL,  -- filled by the server
    ttl_allow_pay numeric,
    ttl_ded text,
    ttl_ern text,
    ul_day text,
    CONSTRAINT payroll_history_pkey PRIMARY KEY (id)
);
CREATE TABLE public.separation_requests (
    created_at timestamptz DEFAULT now(),
    employee_id text NOT NULL,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    last_working_day date,
    notes text,
    reason text,
    status text,
    tenant_id text NOT NULL,  -- filled by the server
    CONSTRAINT separation_requests_pkey PRIMARY KEY (id)
);
CREATE TABLE public.shifts (
    at timestamptz,
    clock_in timestamptz,
    clock_out timestamptz,
    date date,
    earliest text,
    employee_id text NOT NULL,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    name text,
    role text,
    shift_type text,
    status text,
    tenant_id text NOT NULL,  -- filled by the server
    CONSTRAINT shifts_pkey PRIMARY KEY (id)
);
CREATE TABLE public.employee_family_members (
    date_of_birth date,
    employee_id text NOT NULL,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    name text NOT NULL,
    policy_id text,
    relation text,
    tenant_id text NOT NULL,  -- filled by the server
    CONSTRAINT employee_family_members_pkey PRIMARY KEY (id)
);
CREATE TABLE public.med_insurance_deductions (
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    ded_mnth integer,
    ded_yr integer,
    ihalvern_id integer,
    per_amt numeric,
    pol_name text,
    tenant_id text NOT NULL,  -- filled by the server
    CONSTRAINT med_insurance_deductions_pkey PRIMARY KEY (id)
);
CREATE TABLE public.medical_enrollments (
    employee_id text NOT NULL,
    end_date date,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    policy_id text NOT NULL,
    start_date date NOT NULL,
    tenant_id text NOT NULL,  -- filled by the server
    CONSTRAINT medical_enrollments_pkey PRIMARY KEY (id)
);
CREATE TABLE public.medical_policies (
    coverage_amount numeric,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    name text NOT NULL,
    notes text,
    policy_id text,
    premium numeric,
    provider text,
    tenant_id text NOT NULL,  -- filled by the server
    CONSTRAINT medical_policies_pkey PRIMARY KEY (id)
);
CREATE TABLE public.payroll (
    allowances_total numeric,
    base_salary numeric,
    bonus numeric,
    cogs text,
    created_at timestamptz DEFAULT now(),
    deductions_total numeric,
    employee_id text NOT NULL,
    gross_pay numeric,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    income_tax numeric,
    insurance_company numeric,
    insurance_employee numeric,
    month text,
    name text,
    net_pay numeric,
    opex text,
    overtime numeric,
    pay_method text,
    revenue text,
    status text,
    tenant_id text NOT NULL,  -- filled by the server
    CONSTRAINT payroll_pkey PRIMARY KEY (id)
);
CREATE TABLE public.payroll_adjustments (
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    amount numeric,
    employee_id text NOT NULL,
    ihalvern_id integer,
    month integer,
    reason text,
    type text,
    year integer,
    CONSTRAINT payroll_adjustments_pkey PRIMARY KEY (id)
);
CREATE TABLE public.salary_advances (
    amount numeric,
    created_at timestamptz DEFAULT now(),
    deduction_month text,
    employee_id text NOT NULL,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    name text,
    reason text,
    role text,
    status text,
    tenant_id text NOT NULL,  -- filled by the server
    CONSTRAINT salary_advances_pkey PRIMARY KEY (id)
);
CREATE TABLE public.performance_reviews (
    created_at timestamptz DEFAULT now(),
    employee_id text NOT NULL,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    notes text,
    quarter text,
    rating numeric,
    tenant_id text NOT NULL,  -- filled by the server
    CONSTRAINT performance_reviews_pkey PRIMARY KEY (id)
);
CREATE TABLE public.staff_terminations (
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    branch_name text,
    brand_name text,
    ihalvern_id text,
    reason text,
    tenant_id text NOT NULL,  -- filled by the server
    ter_date date,
    ter_reason text,
    CONSTRAINT staff_terminations_pkey PRIMARY KEY (id)
);
CREATE TABLE public.training_enrollments (
    completed_at timestamptz,
    employee_id text NOT NULL,
    enrolled_at timestamptz NOT NULL DEFAULT now(),  -- filled by the server
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    score integer,
    session_id text NOT NULL,
    status text,
    tenant_id text NOT NULL,  -- filled by the server
    CONSTRAINT training_enrollments_pkey PRIMARY KEY (id)
);
CREATE TABLE public.training_programs (
    category text,
    description text,
    duration_hours numeric,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    is_active boolean NOT NULL DEFAULT true,
    is_mandatory boolean,
    name text NOT NULL,
    name_ar text,
    passing_score integer,
    recurrence_months integer,
    tenant_id text NOT NULL,  -- filled by the server
    CONSTRAINT training_programs_pkey PRIMARY KEY (id)
);
CREATE TABLE public.training_sessions (
    branch_id text,
    capacity integer,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    location text,
    mandatory text,
    program_id text NOT NULL,
    session_date date,
    session_time text,
    status text NOT NULL DEFAULT 'scheduled',
    tenant_id text NOT NULL,  -- filled by the server
    trainer_name text,
    CONSTRAINT training_sessions_pkey PRIMARY KEY (id)
);
CREATE TABLE public.cheques (
    amount numeric,
    bank_name text,
    batch_ref text,
    cheque_no text,
    direction text,
    due_date date,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    image_path text,
    issue_date date,
    notes text,
    party_name text,
    po_number text,
    purpose text,
    status text,
    tenant_id text NOT NULL,  -- filled by the server
    CONSTRAINT cheques_pkey PRIMARY KEY (id)
);
CREATE TABLE public.company_settings (
    address text,
    bank_account text,
    bank_name text,
    city text,
    comm_reg_no text,
    company_name text,
    country text,
    currency text,
    email text,
    footer text,
    iban text,
    legal_name text,
    logo_url text,
    payment_terms text,
    phone text,
    postal_code text,
    signature_url text,
    stamp_url text,
    swift text,
    tax_reg_no text,
    tenant_id text NOT NULL,  -- filled by the server
    updated_at timestamptz,
    vat_pct numeric,
    website text,
    CONSTRAINT company_settings_pkey PRIMARY KEY (tenant_id)
);
CREATE TABLE public.expense_claims (
    amount numeric,
    branch_id text,
    category text,
    created_at timestamptz DEFAULT now(),
    description text,
    employee_id text NOT NULL,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    status text,
    tenant_id text NOT NULL,  -- filled by the server
    CONSTRAINT expense_claims_pkey PRIMARY KEY (id)
);
CREATE TABLE public.invoices (
    amount numeric,
    client text NOT NULL,
    created_at timestamptz DEFAULT now(),
    currency text,
    customer_address text,
    customer_company text,
    customer_email text,
    customer_phone text,
    customer_tax_no text,
    discount_total numeric,
    due_date date,
    grand_total numeric,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    invoice_no text,
    issue_date date,
    notes text,
    po_ref text,
    status text,
    subtotal numeric,
    tax_total numeric,
    tenant_id text NOT NULL,  -- filled by the server
    CONSTRAINT invoices_pkey PRIMARY KEY (id)
);
CREATE TABLE public.petty_cash (
    amount numeric,
    approved_amount numeric,
    approved_at timestamptz,
    branch_id text,
    category text,
    created_at timestamptz DEFAULT now(),
    description text,
    direction text,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    receipt_path text,
    status text,
    tenant_id text NOT NULL,  -- filled by the server
    txn_date date,
    CONSTRAINT petty_cash_pkey PRIMARY KEY (id)
);
CREATE TABLE public.recurring_invoices (
    amount numeric,
    branch_id text,
    cadence text,
    created_at timestamptz DEFAULT now(),
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    name text,
    next_run_date date,
    status text,
    tenant_id text NOT NULL,  -- filled by the server
    CONSTRAINT recurring_invoices_pkey PRIMARY KEY (id)
);
CREATE TABLE public.sales (
    amount numeric,
    beverage_revenue text,
    branch_id text NOT NULL,
    card text,
    cash text,
    covers integer,
    date date,
    dessert_revenue text,
    discount_amount numeric,
    food_revenue text,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    notes text,
    receipt_path text,
    service numeric,
    shisha_revenue text,
    tax_amount numeric,
    tenant_id text NOT NULL,  -- filled by the server
    CONSTRAINT sales_pkey PRIMARY KEY (id),
    CONSTRAINT sales_branch_id_date_key UNIQUE (branch_id, date)
);
CREATE TABLE public.breakeven_config (
    fixed_costs_override numeric,
    tenant_id text NOT NULL,  -- filled by the server
    variable_cost_pct numeric,
    CONSTRAINT breakeven_config_pkey PRIMARY KEY (tenant_id)
);
CREATE TABLE public.cost_consumption (
    bev_cost_pct numeric,
    bev_net text,
    bev_sales text,
    branch_label text,
    brand text,
    food_cost_pct numeric,
    food_net text,
    food_sales text,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    shisha_cost_pct numeric,
    shisha_net text,
    shisha_sales text,
    total_cost_pct numeric,
    total_net numeric,
    total_sales numeric,
    year_month text,
    CONSTRAINT cost_consumption_pkey PRIMARY KEY (id)
);
CREATE TABLE public.franchise_balance_ledger (
    filtered text,
    franchise_branch_id text,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    ordered text,
    row_seq text,
    running_balance numeric,
    tenant_id text NOT NULL,  -- filled by the server
    CONSTRAINT franchise_balance_ledger_pkey PRIMARY KEY (id)
);
CREATE TABLE public.franchise_branches (
    brand text,
    display_name text,
    folder_key text,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    tenant_id text NOT NULL,  -- filled by the server
    CONSTRAINT franchise_branches_pkey PRIMARY KEY (id)
);
CREATE TABLE public.franchise_daily_sales (
    franchise_branch_id text,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    sale_date date,
    tenant_id text NOT NULL,  -- filled by the server
    total numeric,
    CONSTRAINT franchise_daily_sales_pkey PRIMARY KEY (id)
);
CREATE TABLE public.franchise_expenses (
    amount numeric,
    expense_date date,
    franchise_branch_id text,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    tenant_id text NOT NULL,  -- filled by the server
    CONSTRAINT franchise_expenses_pkey PRIMARY KEY (id)
);
CREATE TABLE public.franchise_petty_cash (
    franchise_branch_id text,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    "order" text,
    row_seq text,
    running_balance numeric,
    tenant_id text NOT NULL,  -- filled by the server
    CONSTRAINT franchise_petty_cash_pkey PRIMARY KEY (id)
);
CREATE TABLE public.inventory_movements (
    branch_id text,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    movement_date date,
    movement_type text,
    notes text,
    product_id text,
    qty numeric,
    tenant_id text,  -- filled by the server
    total_value numeric,
    unit_cost numeric,
    CONSTRAINT inventory_movements_pkey PRIMARY KEY (id)
);
CREATE TABLE public.period_closings (
    closed_by text,
    month text NOT NULL,
    tenant_id text NOT NULL,  -- filled by the server
    year text NOT NULL,
    CONSTRAINT period_closings_pkey PRIMARY KEY (tenant_id, year, month)
);
CREATE TABLE public.project_budget_lines (
    budget_amount numeric,
    category text,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    project_id text,
    tenant_id text NOT NULL,  -- filled by the server
    CONSTRAINT project_budget_lines_pkey PRIMARY KEY (id)
);
CREATE TABLE public.project_costs (
    amount numeric,
    category text,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    project_id text,
    tenant_id text NOT NULL,  -- filled by the server
    CONSTRAINT project_costs_pkey PRIMARY KEY (id)
);
CREATE TABLE public.projects (
    branch_id text,
    budget numeric,
    created_at timestamptz DEFAULT now(),
    end_date date,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    kind text,
    name text,
    start_date date,
    status text,
    tenant_id text NOT NULL,  -- filled by the server
    CONSTRAINT projects_pkey PRIMARY KEY (id)
);
CREATE TABLE public.sales_daily (
    beverage text,
    branch_label text,
    brand text,
    date date,
    discount text,
    food text,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    service text,
    shisha text,
    tax text,
    total numeric,
    CONSTRAINT sales_daily_pkey PRIMARY KEY (id)
);
CREATE TABLE public.smallwares_register (
    branch_label text,
    category text,
    category_ar text,
    description text,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    item_code text,
    item_name_ar text,
    qty numeric,
    seq_num text,
    snapshot_date date,
    unit text,
    CONSTRAINT smallwares_register_pkey PRIMARY KEY (id)
);
CREATE TABLE public.ap_bills (
    bill_date date,
    bill_no text,
    due_date date,
    grn_id text,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    po_id text,
    status text,
    supplier_id text NOT NULL,
    tenant_id text NOT NULL,  -- filled by the server
    total numeric,
    CONSTRAINT ap_bills_pkey PRIMARY KEY (id)
);
CREATE TABLE public.ar_customers (
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    name text,
    tenant_id text NOT NULL,  -- filled by the server
    CONSTRAINT ar_customers_pkey PRIMARY KEY (id)
);
CREATE TABLE public.ar_invoices (
    customer_id text NOT NULL,
    due_date date,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    invoice_date date,
    invoice_no text,
    status text,
    tenant_id text NOT NULL,  -- filled by the server
    total numeric,
    CONSTRAINT ar_invoices_pkey PRIMARY KEY (id)
);
CREATE TABLE public.bank_accounts (
    account_no text,
    bank text,
    branch_id text,
    created_at timestamptz DEFAULT now(),
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    name text,
    opening_balance numeric,
    tenant_id text NOT NULL,  -- filled by the server
    CONSTRAINT bank_accounts_pkey PRIMARY KEY (id)
);
CREATE TABLE public.bank_statement_lines (
    amount numeric,
    description text,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    matched text,
    matched_ref text,
    statement_id text,
    tenant_id text NOT NULL,  -- filled by the server
    txn_date date,
    CONSTRAINT bank_statement_lines_pkey PRIMARY KEY (id)
);
CREATE TABLE public.bank_statements (
    account_id text,
    closing_balance numeric,
    created_at timestamptz DEFAULT now(),
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    statement_date date,
    tenant_id text NOT NULL,  -- filled by the server
    CONSTRAINT bank_statements_pkey PRIMARY KEY (id)
);
CREATE TABLE public.chart_of_accounts (
    code text,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    name text,
    parent_id text,
    tenant_id text NOT NULL,  -- filled by the server
    type text,
    CONSTRAINT chart_of_accounts_pkey PRIMARY KEY (id)
);
CREATE TABLE public.depreciation_entries (
    amount numeric,
    asset_id text,
    book_value text,
    created_at timestamptz DEFAULT now(),
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    "only" text,
    period text,
    tenant_id text NOT NULL,  -- filled by the server
    CONSTRAINT depreciation_entries_pkey PRIMARY KEY (id)
);
CREATE TABLE public.fixed_assets (
    acquire_date date,
    branch_id text,
    category text,
    cost numeric,
    created_at timestamptz DEFAULT now(),
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    method text,
    name text,
    salvage_value text,
    status text,
    tenant_id text NOT NULL,  -- filled by the server
    useful_life_months text,
    CONSTRAINT fixed_assets_pkey PRIMARY KEY (id)
);
CREATE TABLE public.gl_periods (
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    month numeric,
    status text,
    tenant_id text NOT NULL,  -- filled by the server
    year numeric,
    CONSTRAINT gl_periods_pkey PRIMARY KEY (id)
);
CREATE TABLE public.journal_entries (
    branch_id text,
    entry_date date,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    memo text,
    period_id text,
    posted boolean,
    tenant_id text NOT NULL,  -- filled by the server
    CONSTRAINT journal_entries_pkey PRIMARY KEY (id)
);
CREATE TABLE public.journal_lines (
    credit numeric,
    debit numeric,
    entry_id text NOT NULL,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    tenant_id text NOT NULL,  -- filled by the server
    CONSTRAINT journal_lines_pkey PRIMARY KEY (id)
);
CREATE TABLE public.payment_run_lines (
    amount numeric,
    bill_id text,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    run_id text,
    supplier_id text,
    tenant_id text NOT NULL,  -- filled by the server
    CONSTRAINT payment_run_lines_pkey PRIMARY KEY (id)
);
CREATE TABLE public.payment_runs (
    created_at timestamptz DEFAULT now(),
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    method text,
    run_date date,
    status text,
    tenant_id text NOT NULL,  -- filled by the server
    total numeric,
    CONSTRAINT payment_runs_pkey PRIMARY KEY (id)
);
CREATE TABLE public.branch_ratings (
    branch_id text NOT NULL,
    rating text,
    review_count numeric,
    snapshot_date date NOT NULL,
    tenant_id text NOT NULL,  -- filled by the server
    CONSTRAINT branch_ratings_pkey PRIMARY KEY (branch_id, snapshot_date)
);
CREATE TABLE public.crm_guests (
    area text,
    customer_name text,
    customer_phone text,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    last_brand text,
    last_items text,
    last_seen text,
    name text,
    phone text,
    tenant_id text NOT NULL,  -- filled by the server
    total_spend numeric,
    visits integer,
    CONSTRAINT crm_guests_pkey PRIMARY KEY (id)
);
CREATE TABLE public.crm_interactions (
    created_at timestamptz DEFAULT now(),
    guest_id text,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    kind text NOT NULL,
    note text,
    tenant_id text NOT NULL,  -- filled by the server
    CONSTRAINT crm_interactions_pkey PRIMARY KEY (id)
);
CREATE TABLE public.gift_cards (
    balance numeric,
    branch_id text,
    code text NOT NULL,
    created_at timestamptz DEFAULT now(),
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    initial_value text,
    issued_to text,
    status text,
    tenant_id text NOT NULL,  -- filled by the server
    CONSTRAINT gift_cards_pkey PRIMARY KEY (id)
);
CREATE TABLE public.guest_reviews (
    author text,
    bad_reviews_48h text,
    branch_id text,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    rating text,
    relative_time text,
    review_time timestamptz,
    source text,
    source_url text,
    tenant_id text NOT NULL,  -- filled by the server
    text text,
    CONSTRAINT guest_reviews_pkey PRIMARY KEY (id)
);
CREATE TABLE public.loyalty_accounts (
    created_at timestamptz DEFAULT now(),
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    phone text NOT NULL,
    points_balance numeric,
    tenant_id text NOT NULL,  -- filled by the server
    tier text,
    CONSTRAINT loyalty_accounts_pkey PRIMARY KEY (id)
);
CREATE TABLE public.marketing_campaigns (
    body text,
    channel text,
    created_at timestamptz DEFAULT now(),
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    name text,
    scheduled_for text,
    segment text,
    sent_count integer,
    status text,
    tenant_id text NOT NULL,  -- filled by the server
    CONSTRAINT marketing_campaigns_pkey PRIMARY KEY (id)
);
CREATE TABLE public.reservations (
    branch_id text,
    created_at timestamptz DEFAULT now(),
    guest_name text,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    notes text,
    party_size text,
    phone text,
    reserved_for text,
    status text,
    table_ref text,
    tenant_id text NOT NULL,  -- filled by the server
    CONSTRAINT reservations_pkey PRIMARY KEY (id)
);
CREATE TABLE public.sms_broadcasts (
    created_at timestamptz DEFAULT now(),
    failed_count integer,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    lang text,
    message text,
    name text,
    recipient_count integer,
    sent_at timestamptz,
    sent_count integer,
    status text,
    target_branch_id text,
    target_dept text,
    target_type text,
    tenant_id text NOT NULL,  -- filled by the server
    CONSTRAINT sms_broadcasts_pkey PRIMARY KEY (id)
);
CREATE TABLE public.sms_templates (
    category text,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    message_ar text,
    message_en text,
    name text,
    tenant_id text NOT NULL,  -- filled by the server
    CONSTRAINT sms_templates_pkey PRIMARY KEY (id)
);
CREATE TABLE public.voice_letters (
    body text,
    branch_id text,
    category text,
    created_at timestamptz DEFAULT now(),
    device_id text,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    is_read boolean,
    sender_name text,
    tenant_id text NOT NULL,  -- filled by the server
    CONSTRAINT voice_letters_pkey PRIMARY KEY (id)
);
CREATE TABLE public.waitlist (
    branch_id text,
    created_at timestamptz DEFAULT now(),
    guest_name text,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    party_size text,
    phone text,
    quoted_wait_min text,
    status text,
    tenant_id text NOT NULL,  -- filled by the server
    CONSTRAINT waitlist_pkey PRIMARY KEY (id)
);
CREATE TABLE public.cash_variance (
    actual numeric,
    branch_id text NOT NULL,
    date date,
    expected numeric,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    notes text,
    tenant_id text NOT NULL,  -- filled by the server
    variance numeric,
    CONSTRAINT cash_variance_pkey PRIMARY KEY (id)
);
CREATE TABLE public.income_audits (
    actual_cash numeric,
    apex_revenue numeric,
    audits text,
    branch_id text NOT NULL,
    created_at timestamptz DEFAULT now(),
    date date,
    "from" text,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    income_auditor_screen text,
    notes text,
    run text,
    status text,
    tenant_id text NOT NULL,  -- filled by the server
    "to" text,
    variance numeric,
    CONSTRAINT income_audits_pkey PRIMARY KEY (id),
    CONSTRAINT income_audits_tenant_id_branch_id_date_key UNIQUE (tenant_id, branch_id, date)
);
CREATE TABLE public.signed_receipts (
    ai_extracted text,
    ai_fraud_notes text,
    ai_fraud_risk text,
    ai_reviewed text,
    ai_signature_desc text,
    approver1_name text,
    approver2_name text,
    approver3_name text,
    branch_id text NOT NULL,
    check_amount numeric,
    created_at timestamptz DEFAULT now(),
    date date,
    discount_amount numeric,
    discount_pct numeric,
    flag_reason text,
    flagged_at timestamptz,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    is_flagged boolean,
    notes text,
    receipt_image_url text,
    receipt_type text,
    review_outcome text,
    reviewed_at timestamptz,
    signatures_count integer,
    signer_company text,
    signer_name text,
    signer_role text,
    submitted_by text,
    tenant_id text NOT NULL,  -- filled by the server
    CONSTRAINT signed_receipts_pkey PRIMARY KEY (id)
);
CREATE TABLE public.void_authorizations (
    ai_extracted jsonb,
    ai_reviewed boolean,
    ai_signature_count integer,
    amount numeric,
    approver1_name text,
    approver1_role text,
    approver2_name text,
    approver2_role text,
    approver3_name text,
    approver3_role text,
    branch_id text NOT NULL,
    created_at timestamptz DEFAULT now(),
    date date,
    flag_reason text,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    is_flagged boolean,
    item_name text,
    item_type text,
    pos_check_number text,
    reason text,
    receipt_image_url text,
    signatures_count integer,
    status text,
    submitted_by text,
    tenant_id text NOT NULL,  -- filled by the server
    CONSTRAINT void_authorizations_pkey PRIMARY KEY (id)
);
CREATE TABLE public.inventory (
    branch_id text,
    brand_id text,
    category text,
    current_stock numeric,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    max_quantity numeric,
    min_quantity numeric,
    minimum_stock numeric,
    name text,
    name_en text,
    product_master_id text,
    quantity numeric,
    reorder_qty numeric,
    tenant_id text NOT NULL,  -- filled by the server
    unit text,
    CONSTRAINT inventory_pkey PRIMARY KEY (id)
);
CREATE TABLE public.waiter_sales (
    branch_name text,
    date date,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    item_code text,
    item_name text,
    qty numeric,
    revenue numeric,
    waiter_name text,
    CONSTRAINT waiter_sales_pkey PRIMARY KEY (id)
);
CREATE TABLE public.audit_log (
    action text,
    category text,
    created_at timestamptz DEFAULT now(),
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    tenant_id text NOT NULL,  -- filled by the server
    user_name text,
    CONSTRAINT audit_log_pkey PRIMARY KEY (id)
);
CREATE TABLE public.company_aliases (
    alias text,
    brand text,
    created_at timestamptz DEFAULT now(),
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    label text,
    tenant_id text NOT NULL,  -- filled by the server
    CONSTRAINT company_aliases_pkey PRIMARY KEY (id)
);
CREATE TABLE public.pending_edits (
    changes jsonb,
    created_at timestamptz DEFAULT now(),
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    requested_by text,
    requested_by_name text,
    reviewed_at timestamptz,
    reviewed_by text,
    reviewed_by_name text,
    status text,
    target_id text,
    target_label text,
    target_table text,
    tenant_id text NOT NULL,  -- filled by the server
    CONSTRAINT pending_edits_pkey PRIMARY KEY (id)
);
CREATE TABLE public.roles (
    alias text,
    brand text,
    created_at timestamptz DEFAULT now(),
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    key text,
    label text,
    name_ar text,
    name_en text,
    settings text,
    tenant_id text NOT NULL,  -- filled by the server
    CONSTRAINT roles_pkey PRIMARY KEY (id)
);
CREATE TABLE public.menu_items (
    category text,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    is_active boolean,
    name text,
    price numeric,
    tenant_id text NOT NULL,  -- filled by the server
    CONSTRAINT menu_items_pkey PRIMARY KEY (id)
);
CREATE TABLE public.migration_requests (
    branches_count integer,
    company_name text,
    contact_name text,
    contact_phone text,
    created_at timestamptz DEFAULT now(),
    data_sources text[],
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    notes text,
    status text,
    tenant_id text,  -- filled by the server
    CONSTRAINT migration_requests_pkey PRIMARY KEY (id)
);
CREATE TABLE public.pos_configs (
    api_key text,
    branch_id text NOT NULL,
    endpoint text,
    is_active boolean,
    pos_brand text,
    tenant_id text NOT NULL,  -- filled by the server
    CONSTRAINT pos_configs_pkey PRIMARY KEY (branch_id)
);
CREATE TABLE public.pos_connections (
    account_ref text,
    api_token text,
    created_at timestamptz DEFAULT now(),
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    last_error text,  -- filled by the server
    last_sync_at timestamptz,  -- filled by the server
    provider text,
    status text,
    tenant_id text NOT NULL,  -- filled by the server
    CONSTRAINT pos_connections_pkey PRIMARY KEY (id),
    CONSTRAINT pos_connections_tenant_id_provider_key UNIQUE (tenant_id, provider)
);
CREATE TABLE public.tax_filings (
    amount numeric,
    due_date date,
    filed_at timestamptz,
    id text NOT NULL DEFAULT gen_random_uuid()::text,
    period text,
    ref text,
    status text,
    tenant_id text NOT NULL,  -- filled by the server
    type text,
    CONSTRAINT tax_filings_pkey PRIMARY KEY (id)
);

-- Foreign keys

ALTER TABLE public.registered_devices ADD CONSTRAINT registered_devices_branch_id_fkey FOREIGN KEY (branch_id) REFERENCES public.branches (id);
ALTER TABLE public.card_settlements ADD CONSTRAINT card_settlements_branch_id_fkey FOREIGN KEY (branch_id) REFERENCES public.branches (id);
ALTER TABLE public.cctv_reports ADD CONSTRAINT cctv_reports_branch_id_fkey FOREIGN KEY (branch_id) REFERENCES public.branches (id);
ALTER TABLE public.cctv_reports ADD CONSTRAINT cctv_reports_employee_id_fkey FOREIGN KEY (employee_id) REFERENCES public.employees (id);
ALTER TABLE public.job_openings ADD CONSTRAINT job_openings_branch_id_fkey FOREIGN KEY (branch_id) REFERENCES public.branches (id);
ALTER TABLE public.task_lists ADD CONSTRAINT task_lists_brand_id_fkey FOREIGN KEY (brand_id) REFERENCES public.brands (id);
ALTER TABLE public.task_reports ADD CONSTRAINT task_reports_branch_id_fkey FOREIGN KEY (branch_id) REFERENCES public.branches (id);
ALTER TABLE public.task_reports ADD CONSTRAINT task_reports_employee_id_fkey FOREIGN KEY (employee_id) REFERENCES public.employees (id);
ALTER TABLE public.task_reports ADD CONSTRAINT task_reports_list_id_fkey FOREIGN KEY (list_id) REFERENCES public.task_lists (id);
ALTER TABLE public.equipment ADD CONSTRAINT equipment_branch_id_fkey FOREIGN KEY (branch_id) REFERENCES public.branches (id);
ALTER TABLE public.it_requests ADD CONSTRAINT it_requests_branch_id_fkey FOREIGN KEY (branch_id) REFERENCES public.branches (id);
ALTER TABLE public.maintenance_requests ADD CONSTRAINT maintenance_requests_branch_id_fkey FOREIGN KEY (branch_id) REFERENCES public.branches (id);
ALTER TABLE public.preventive_schedules ADD CONSTRAINT preventive_schedules_branch_id_fkey FOREIGN KEY (branch_id) REFERENCES public.branches (id);
ALTER TABLE public.preventive_schedules ADD CONSTRAINT preventive_schedules_equipment_id_fkey FOREIGN KEY (equipment_id) REFERENCES public.equipment (id);
ALTER TABLE public.tenant_users ADD CONSTRAINT tenant_users_role_id_fkey FOREIGN KEY (role_id) REFERENCES public.roles (id);
ALTER TABLE public.cycle_count_lines ADD CONSTRAINT cycle_count_lines_session_id_fkey FOREIGN KEY (session_id) REFERENCES public.cycle_count_sessions (id);
ALTER TABLE public.cycle_count_sessions ADD CONSTRAINT cycle_count_sessions_branch_id_fkey FOREIGN KEY (branch_id) REFERENCES public.branches (id);
ALTER TABLE public.store_requisition_items ADD CONSTRAINT store_requisition_items_product_master_id_fkey FOREIGN KEY (product_master_id) REFERENCES public.product_master (id);
ALTER TABLE public.store_requisition_items ADD CONSTRAINT store_requisition_items_requisition_id_fkey FOREIGN KEY (requisition_id) REFERENCES public.store_requisitions (id);
ALTER TABLE public.store_requisitions ADD CONSTRAINT store_requisitions_branch_id_fkey FOREIGN KEY (branch_id) REFERENCES public.branches (id);
ALTER TABLE public.store_requisition_items ADD CONSTRAINT store_requisition_items_inventory_id_fkey FOREIGN KEY (inventory_id) REFERENCES public.inventory (id);
ALTER TABLE public.po_items ADD CONSTRAINT po_items_po_id_fkey FOREIGN KEY (po_id) REFERENCES public.purchase_orders (id);
ALTER TABLE public.product_master ADD CONSTRAINT product_master_supplier_id_fkey FOREIGN KEY (supplier_id) REFERENCES public.suppliers (id);
ALTER TABLE public.purchase_invoice_items ADD CONSTRAINT purchase_invoice_items_invoice_id_fkey FOREIGN KEY (invoice_id) REFERENCES public.purchase_invoices (id);
ALTER TABLE public.purchase_invoices ADD CONSTRAINT purchase_invoices_supplier_id_fkey FOREIGN KEY (supplier_id) REFERENCES public.suppliers (id);
ALTER TABLE public.purchase_orders ADD CONSTRAINT purchase_orders_supplier_id_fkey FOREIGN KEY (supplier_id) REFERENCES public.suppliers (id);
ALTER TABLE public.purchase_orders ADD CONSTRAINT purchase_orders_branch_id_fkey FOREIGN KEY (branch_id) REFERENCES public.branches (id);
ALTER TABLE public.rfq_bids ADD CONSTRAINT rfq_bids_supplier_id_fkey FOREIGN KEY (supplier_id) REFERENCES public.suppliers (id);
ALTER TABLE public.recipe_ingredients ADD CONSTRAINT recipe_ingredients_product_id_fkey FOREIGN KEY (product_id) REFERENCES public.global_products (id);
ALTER TABLE public.recipe_ingredients ADD CONSTRAINT recipe_ingredients_recipe_id_fkey FOREIGN KEY (recipe_id) REFERENCES public.recipes (id);
ALTER TABLE public.waste_log ADD CONSTRAINT waste_log_branch_id_fkey FOREIGN KEY (branch_id) REFERENCES public.branches (id);
ALTER TABLE public.attendance ADD CONSTRAINT attendance_employee_id_fkey FOREIGN KEY (employee_id) REFERENCES public.employees (id);
ALTER TABLE public.contracts ADD CONSTRAINT contracts_employee_id_fkey FOREIGN KEY (employee_id) REFERENCES public.employees (id);
ALTER TABLE public.employees ADD CONSTRAINT employees_branch_id_fkey FOREIGN KEY (branch_id) REFERENCES public.branches (id);
ALTER TABLE public.leave_requests ADD CONSTRAINT leave_requests_employee_id_fkey FOREIGN KEY (employee_id) REFERENCES public.employees (id);
ALTER TABLE public.misconducts ADD CONSTRAINT misconducts_employee_id_fkey FOREIGN KEY (employee_id) REFERENCES public.employees (id);
ALTER TABLE public.overtime_logs ADD CONSTRAINT overtime_logs_employee_id_fkey FOREIGN KEY (employee_id) REFERENCES public.employees (id);
ALTER TABLE public.separation_requests ADD CONSTRAINT separation_requests_employee_id_fkey FOREIGN KEY (employee_id) REFERENCES public.employees (id);
ALTER TABLE public.shifts ADD CONSTRAINT shifts_employee_id_fkey FOREIGN KEY (employee_id) REFERENCES public.employees (id);
ALTER TABLE public.attendance ADD CONSTRAINT attendance_branch_id_fkey FOREIGN KEY (branch_id) REFERENCES public.branches (id);
ALTER TABLE public.expense_claims ADD CONSTRAINT expense_claims_branch_id_fkey FOREIGN KEY (branch_id) REFERENCES public.branches (id);
ALTER TABLE public.training_enrollments ADD CONSTRAINT training_enrollments_employee_id_fkey FOREIGN KEY (employee_id) REFERENCES public.employees (id);
ALTER TABLE public.employee_family_members ADD CONSTRAINT employee_family_members_policy_id_fkey FOREIGN KEY (policy_id) REFERENCES public.medical_policies (id);
ALTER TABLE public.medical_enrollments ADD CONSTRAINT medical_enrollments_employee_id_fkey FOREIGN KEY (employee_id) REFERENCES public.employees (id);
ALTER TABLE public.medical_enrollments ADD CONSTRAINT medical_enrollments_policy_id_fkey FOREIGN KEY (policy_id) REFERENCES public.medical_policies (id);
ALTER TABLE public.payroll ADD CONSTRAINT payroll_employee_id_fkey FOREIGN KEY (employee_id) REFERENCES public.employees (id);
ALTER TABLE public.payroll_adjustments ADD CONSTRAINT payroll_adjustments_employee_id_fkey FOREIGN KEY (employee_id) REFERENCES public.employees (id);
ALTER TABLE public.salary_advances ADD CONSTRAINT salary_advances_employee_id_fkey FOREIGN KEY (employee_id) REFERENCES public.employees (id);
ALTER TABLE public.employee_family_members ADD CONSTRAINT employee_family_members_employee_id_fkey FOREIGN KEY (employee_id) REFERENCES public.employees (id);
ALTER TABLE public.performance_reviews ADD CONSTRAINT performance_reviews_employee_id_fkey FOREIGN KEY (employee_id) REFERENCES public.employees (id);
ALTER TABLE public.training_enrollments ADD CONSTRAINT training_enrollments_session_id_fkey FOREIGN KEY (session_id) REFERENCES public.training_sessions (id);
ALTER TABLE public.training_sessions ADD CONSTRAINT training_sessions_branch_id_fkey FOREIGN KEY (branch_id) REFERENCES public.branches (id);
ALTER TABLE public.training_sessions ADD CONSTRAINT training_sessions_program_id_fkey FOREIGN KEY (program_id) REFERENCES public.training_programs (id);
ALTER TABLE public.expense_claims ADD CONSTRAINT expense_claims_employee_id_fkey FOREIGN KEY (employee_id) REFERENCES public.employees (id);
ALTER TABLE public.petty_cash ADD CONSTRAINT petty_cash_branch_id_fkey FOREIGN KEY (branch_id) REFERENCES public.branches (id);
ALTER TABLE public.sales ADD CONSTRAINT sales_branch_id_fkey FOREIGN KEY (branch_id) REFERENCES public.branches (id);
ALTER TABLE public.ap_bills ADD CONSTRAINT ap_bills_supplier_id_fkey FOREIGN KEY (supplier_id) REFERENCES public.suppliers (id);
ALTER TABLE public.ar_invoices ADD CONSTRAINT ar_invoices_customer_id_fkey FOREIGN KEY (customer_id) REFERENCES public.ar_customers (id);
ALTER TABLE public.branch_ratings ADD CONSTRAINT branch_ratings_branch_id_fkey FOREIGN KEY (branch_id) REFERENCES public.branches (id);
ALTER TABLE public.guest_reviews ADD CONSTRAINT guest_reviews_branch_id_fkey FOREIGN KEY (branch_id) REFERENCES public.branches (id);
ALTER TABLE public.voice_letters ADD CONSTRAINT voice_letters_branch_id_fkey FOREIGN KEY (branch_id) REFERENCES public.branches (id);
ALTER TABLE public.sms_broadcasts ADD CONSTRAINT sms_broadcasts_target_branch_id_fkey FOREIGN KEY (target_branch_id) REFERENCES public.branches (id);
ALTER TABLE public.cash_variance ADD CONSTRAINT cash_variance_branch_id_fkey FOREIGN KEY (branch_id) REFERENCES public.branches (id);
ALTER TABLE public.income_audits ADD CONSTRAINT income_audits_branch_id_fkey FOREIGN KEY (branch_id) REFERENCES public.branches (id);
ALTER TABLE public.signed_receipts ADD CONSTRAINT signed_receipts_branch_id_fkey FOREIGN KEY (branch_id) REFERENCES public.branches (id);
ALTER TABLE public.void_authorizations ADD CONSTRAINT void_authorizations_branch_id_fkey FOREIGN KEY (branch_id) REFERENCES public.branches (id);
ALTER TABLE public.inventory ADD CONSTRAINT inventory_branch_id_fkey FOREIGN KEY (branch_id) REFERENCES public.branches (id);
ALTER TABLE public.inventory ADD CONSTRAINT inventory_brand_id_fkey FOREIGN KEY (brand_id) REFERENCES public.brands (id);
ALTER TABLE public.inventory ADD CONSTRAINT inventory_product_master_id_fkey FOREIGN KEY (product_master_id) REFERENCES public.product_master (id);

-- Views: typed stubs; the server defines what each one computes.

-- v_sales_daily: one row per branch per business day.
CREATE VIEW public.v_sales_daily AS SELECT
    NULL::text AS branch_id,
    NULL::text AS branch_name,
    NULL::text AS brand_name,
    NULL::numeric AS covers,
    NULL::date AS date,
    NULL::numeric AS net_sale,
    NULL::numeric AS revenue,
    NULL::text AS tenant_id
WHERE false;
-- v_sales_monthly: one row per branch per month ("yyyy-MM").
CREATE VIEW public.v_sales_monthly AS SELECT
    NULL::text AS branch_name,
    NULL::text AS brand_name,
    NULL::numeric AS covers,
    NULL::text AS month_key,
    NULL::numeric AS net_sale,
    NULL::numeric AS revenue,
    NULL::text AS tenant_id,
    NULL::numeric AS trading_days
WHERE false;
-- v_supplier_spend: one row per supplier per month: the spend and the invoices counted.
CREATE VIEW public.v_supplier_spend AS SELECT
    NULL::text AS category,
    NULL::integer AS invoice_count,
    NULL::text AS month_key,
    NULL::text AS supplier_id,
    NULL::text AS supplier_name,
    NULL::text AS tenant_id,
    NULL::numeric AS total_spend,
    NULL::integer AS yr
WHERE false;
-- v_recipe_costs: one row per recipe: its cost against its selling price.
CREATE VIEW public.v_recipe_costs AS SELECT
    NULL::numeric AS actual_cost_pct,
    NULL::text AS category,
    NULL::numeric AS cost,
    NULL::numeric AS gross_profit,
    NULL::text AS id,
    NULL::text AS name,
    NULL::text AS recipe_id,
    NULL::numeric AS selling_price,
    NULL::numeric AS target_cost_pct,
    NULL::text AS tenant_id,
    NULL::numeric AS total_cost
WHERE false;
-- v_daily_food_cost: one row per branch per business day: the cost of goods sold and the revenue it was costed against.
CREATE VIEW public.v_daily_food_cost AS SELECT
    NULL::text AS branch_id,
    NULL::numeric AS cogs,
    NULL::numeric AS costed_revenue,
    NULL::date AS date,
    NULL::numeric AS revenue,
    NULL::text AS tenant_id
WHERE false;
-- v_ap_aging: one row per supplier with bills outstanding: what is owed, split by age.
CREATE VIEW public.v_ap_aging AS SELECT
    NULL::numeric AS "current",
    NULL::numeric AS d30,
    NULL::numeric AS d60,
    NULL::numeric AS d90plus,
    NULL::text AS grn_id,
    NULL::text AS po_id,
    NULL::text AS supplier,
    NULL::text AS supplier_id,
    NULL::numeric AS total
WHERE false;
-- v_ar_aging: one row per customer with invoices outstanding: what is owed, split by age.
CREATE VIEW public.v_ar_aging AS SELECT
    NULL::numeric AS "current",
    NULL::text AS customer,
    NULL::text AS customer_id,
    NULL::numeric AS d30,
    NULL::numeric AS d60,
    NULL::numeric AS d90plus,
    NULL::numeric AS total
WHERE false;
-- v_balance_sheet: one row per ledger account of the balance sheet: its type and balance.
CREATE VIEW public.v_balance_sheet AS SELECT
    NULL::text AS account_type,
    NULL::numeric AS balance
WHERE false;
-- v_pnl_gl: one row per income or expense ledger account: its type and amount.
CREATE VIEW public.v_pnl_gl AS SELECT
    NULL::text AS account_type,
    NULL::numeric AS amount
WHERE false;
-- v_trial_balance: one row per ledger account: its debit and credit totals.
CREATE VIEW public.v_trial_balance AS SELECT
    NULL::numeric AS credit_total,
    NULL::numeric AS debit_total
WHERE false;

-- Database functions: signatures only; each raises until the server implements it.

CREATE FUNCTION public.approve_cycle_count(p_session_id text) RETURNS integer LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    RAISE EXCEPTION 'not implemented';
END
$$;
-- bootstrap_session answers one object: tenant_id text, tenant jsonb ({name, brands: a list of texts, features: {apex_pos, biotime, talabat: true or false}, onboarding_completed}), membership_role text (the user's role in the tenant), profile jsonb ({name, role}, or null), is_master boolean, branches jsonb (a list of branches rows), branch_ids jsonb (a list of the branch ids the user may work in; empty or null: all), role_key text (or null), role_permissions jsonb (a list of {module, can_view, can_create, can_edit, can_delete}), permission_overrides jsonb (the same, for this user; a null flag leaves the role's right).
CREATE FUNCTION public.bootstrap_session() RETURNS jsonb LANGUAGE plpgsql STABLE AS $$
BEGIN
    RAISE EXCEPTION 'not implemented';
END
$$;
-- branch_dashboard answers one object: status text ("ok"), branch_id text, branch_name text, today jsonb ({net, gross, covers}), last_week jsonb ({full_net, same_time_net}), month jsonb ({net, gross, net_before_today, target, days_in_month, day}), health jsonb ({score, critical, attention, low_reviews_48h}), reviews jsonb ({avg, count, five, low, latest_low: a list of {author, rating, review_time, source, text}}), store_pending integer.
CREATE FUNCTION public.branch_dashboard(p_sales_day date, p_branch text DEFAULT NULL) RETURNS jsonb LANGUAGE plpgsql STABLE AS $$
BEGIN
    RAISE EXCEPTION 'not implemented';
END
$$;
CREATE FUNCTION public.dashboard_users() RETURNS TABLE(name text, role_key text, branch_id text, branch text) LANGUAGE plpgsql STABLE AS $$
BEGIN
    RAISE EXCEPTION 'not implemented';
END
$$;
-- employee_private answers one object: <employee id> jsonb (one key per visible employee: {salary, ins_sal, bank_name, bank_account, bank_code, bank_ledger, bank_id, national_id, insurance_no}).
CREATE FUNCTION public.employee_private(p_ids text[]) RETURNS jsonb LANGUAGE plpgsql STABLE AS $$
BEGIN
    RAISE EXCEPTION 'not implemented';
END
$$;
CREATE FUNCTION public.preview_role_permissions(p_role_key text) RETURNS TABLE(module text, can_view boolean, can_create boolean, can_edit boolean, can_delete boolean) LANGUAGE plpgsql STABLE AS $$
BEGIN
    RAISE EXCEPTION 'not implemented';
END
$$;
CREATE FUNCTION public.quillora_hires_by_year() RETURNS TABLE(yr integer, hires integer) LANGUAGE plpgsql STABLE AS $$
BEGIN
    RAISE EXCEPTION 'not implemented';
END
$$;
-- home_dashboard answers one object: sales jsonb ({revenue, net_sale, covers}), yesterday_net numeric, yesterday_same_time_net numeric, bad_reviews_48h integer, five_star_48h integer, recent_low jsonb (a list of low reviews), leave_pending integer, po_pending integer, maint_pending integer, branches integer, alerts_unread integer, alerts_preview jsonb (a list of {id, type, message}), alerts_sev jsonb ({critical, attention, info}), alerts_top jsonb (a list of {id, type, message, sev, branch, created_at}), branch_health jsonb (a list of {id, name, score}), on_shift integer.
CREATE FUNCTION public.home_dashboard(p_biz_start timestamptz, p_sales_day date, p_branch text DEFAULT NULL) RETURNS jsonb LANGUAGE plpgsql STABLE AS $$
BEGIN
    RAISE EXCEPTION 'not implemented';
END
$$;
-- home_dashboard_extras answers one object: branch_perf jsonb (a list of {id, name, net, covers, yday_net, yday_same_time}), curve_today jsonb (a list of {m, net}: minutes since the business day opened, net so far), curve_yday jsonb (the same for yesterday's whole day), updated_at timestamptz.
CREATE FUNCTION public.home_dashboard_extras(p_sales_day date, p_branch text DEFAULT NULL) RETURNS jsonb LANGUAGE plpgsql STABLE AS $$
BEGIN
    RAISE EXCEPTION 'not implemented';
END
$$;
CREATE FUNCTION public.dashboard_roles() RETURNS TABLE(key text) LANGUAGE plpgsql STABLE AS $$
BEGIN
    RAISE EXCEPTION 'not implemented';
END
$$;
CREATE FUNCTION public.rpt_sales_daily(p_from date, p_to date, p_branches text[] DEFAULT NULL) RETURNS TABLE(branch_id text, branch_name text, brand_name text, date date, covers integer, gross numeric, discount numeric, net numeric, service numeric, tax numeric, charged numeric, food numeric, beverage numeric, shisha numeric, dessert numeric) LANGUAGE plpgsql STABLE AS $$
BEGIN
    RAISE EXCEPTION 'not implemented';
END
$$;
CREATE FUNCTION public.rpt_sales_monthly(p_from date, p_to date, p_branches text[] DEFAULT NULL) RETURNS TABLE(branch_id text, branch_name text, brand_name text, month_key text, covers integer, trading_days integer, gross numeric, discount numeric, net numeric) LANGUAGE plpgsql STABLE AS $$
BEGIN
    RAISE EXCEPTION 'not implemented';
END
$$;
-- rpt_discounts answers one object: daily jsonb (a list of {branch_id, branch_name, date, gross, discount}), comps jsonb (a list of {receipt_type, count, check_amount, discount_amount, flagged}), comp_rows jsonb (a list of signed_receipts rows with branch_name and date), voids_by_branch jsonb (a list of {branch_id, branch_name, count, amount, flagged}), voids_by_reason jsonb (a list of {reason, item_type, count, amount}), void_rows jsonb (a list of void_authorizations rows with branch_name and date).
CREATE FUNCTION public.rpt_discounts(p_from date, p_to date, p_branches text[] DEFAULT NULL) RETURNS jsonb LANGUAGE plpgsql STABLE AS $$
BEGIN
    RAISE EXCEPTION 'not implemented';
END
$$;
CREATE FUNCTION public.rpt_hourly(p_from date, p_to date, p_branches text[] DEFAULT NULL) RETURNS TABLE(date date, branch_id text, hour integer, net numeric) LANGUAGE plpgsql STABLE AS $$
BEGIN
    RAISE EXCEPTION 'not implemented';
END
$$;
CREATE FUNCTION public.rpt_item_days(p_from date, p_item_code text, p_to date, p_branches text[] DEFAULT NULL) RETURNS TABLE(date date, branch_name text, units numeric, revenue numeric) LANGUAGE plpgsql STABLE AS $$
BEGIN
    RAISE EXCEPTION 'not implemented';
END
$$;
CREATE FUNCTION public.rpt_item_groups(p_from date, p_to date, p_branches text[] DEFAULT NULL) RETURNS TABLE(category text, items integer, units numeric, revenue numeric, cost numeric, costed_revenue numeric) LANGUAGE plpgsql STABLE AS $$
BEGIN
    RAISE EXCEPTION 'not implemented';
END
$$;
CREATE FUNCTION public.rpt_items_no_sales(p_from date, p_to date, p_branches text[] DEFAULT NULL) RETURNS TABLE(item_code text, item_name text, category text, last_sold date, prior_units numeric, prior_revenue numeric) LANGUAGE plpgsql STABLE AS $$
BEGIN
    RAISE EXCEPTION 'not implemented';
END
$$;
CREATE FUNCTION public.rpt_live(p_day date, p_branches text[] DEFAULT NULL) RETURNS TABLE(branch_id text, branch_name text, captured_at timestamptz, net numeric, gross numeric, yesterday_same_time numeric, yesterday_close numeric) LANGUAGE plpgsql STABLE AS $$
BEGIN
    RAISE EXCEPTION 'not implemented';
END
$$;
CREATE FUNCTION public.rpt_payments(p_from date, p_to date, p_branches text[] DEFAULT NULL) RETURNS TABLE(branch_id text, branch_name text, date date, visa numeric, mastercard numeric, meeza numeric, amex numeric, other_card numeric, card_total numeric, charged numeric, other_implied numeric, slips integer, reconciled boolean) LANGUAGE plpgsql STABLE AS $$
BEGIN
    RAISE EXCEPTION 'not implemented';
END
$$;
CREATE FUNCTION public.rpt_sales_items(p_from date, p_to date, p_branches text[] DEFAULT NULL, p_category text DEFAULT NULL, p_limit integer DEFAULT NULL, p_offset integer DEFAULT NULL, p_search text DEFAULT NULL, p_sort text DEFAULT NULL) RETURNS TABLE(item_code text, item_name text, category text, units numeric, revenue numeric, cost numeric, unit_cost numeric, gross_profit numeric, total_count integer, total_units numeric, total_revenue numeric) LANGUAGE plpgsql STABLE AS $$
BEGIN
    RAISE EXCEPTION 'not implemented';
END
$$;
CREATE FUNCTION public.rpt_talabat(p_from date, p_to date) RETURNS TABLE(order_date date, brand text, branch text, pay_way text, orders integer, subtotal numeric, fees numeric, total numeric) LANGUAGE plpgsql STABLE AS $$
BEGIN
    RAISE EXCEPTION 'not implemented';
END
$$;
CREATE FUNCTION public.rpt_waiter_items(p_from date, p_to date, p_waiter_code text, p_branches text[] DEFAULT NULL) RETURNS TABLE(item_name text, units numeric, revenue numeric) LANGUAGE plpgsql STABLE AS $$
BEGIN
    RAISE EXCEPTION 'not implemented';
END
$$;
CREATE FUNCTION public.rpt_waiter_sales(p_from date, p_to date, p_branches text[] DEFAULT NULL) RETURNS TABLE(waiter_name text, waiter_code text, employee_id text, branch_id text, branch_name text, days integer, revenue numeric, units numeric, items integer) LANGUAGE plpgsql STABLE AS $$
BEGIN
    RAISE EXCEPTION 'not implemented';
END
$$;
CREATE FUNCTION public.delivery_summary(p_today date) RETURNS TABLE(brand text, today_count integer, today_revenue numeric, total_count integer, total_revenue numeric) LANGUAGE plpgsql STABLE AS $$
BEGIN
    RAISE EXCEPTION 'not implemented';
END
$$;
CREATE FUNCTION public.delivery_summary_by_store(p_today date) RETURNS TABLE(branch text, branch_code text, brand text, today_count integer, today_revenue numeric, total_count integer, total_revenue numeric) LANGUAGE plpgsql STABLE AS $$
BEGIN
    RAISE EXCEPTION 'not implemented';
END
$$;
CREATE FUNCTION public.branch_team(p_branch text DEFAULT NULL) RETURNS TABLE(id text, name text, role text, phone text) LANGUAGE plpgsql STABLE AS $$
BEGIN
    RAISE EXCEPTION 'not implemented';
END
$$;
CREATE FUNCTION public.mt_claim_request(p_request text, p_technician text, p_user text) RETURNS boolean LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    RAISE EXCEPTION 'not implemented';
END
$$;
CREATE FUNCTION public.confirm_requisition_receipt(p_lines jsonb, p_req_id text) RETURNS void LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    RAISE EXCEPTION 'not implemented';
END
$$;
CREATE FUNCTION public.dispatch_transfer(p_transfer_id text) RETURNS void LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    RAISE EXCEPTION 'not implemented';
END
$$;
CREATE FUNCTION public.fulfill_requisition(p_lines jsonb, p_req_id text) RETURNS void LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    RAISE EXCEPTION 'not implemented';
END
$$;
CREATE FUNCTION public.open_cycle_count(p_branch_id text, p_count_type text, p_session_id text, p_category text DEFAULT NULL) RETURNS void LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    RAISE EXCEPTION 'not implemented';
END
$$;
CREATE FUNCTION public.receive_transfer(p_transfer_id text) RETURNS void LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    RAISE EXCEPTION 'not implemented';
END
$$;
CREATE FUNCTION public.generate_purchase_orders() RETURNS integer LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    RAISE EXCEPTION 'not implemented';
END
$$;
CREATE FUNCTION public.receive_po(p_lines jsonb, p_po_id text) RETURNS void LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    RAISE EXCEPTION 'not implemented';
END
$$;
-- commit_purchase_invoice answers one object: ok boolean (true marks success), already_committed boolean (the invoice was committed before), lines integer (lines stored), new_products integer (products made for unknown names), error text (why, when ok is not true).
CREATE FUNCTION public.commit_purchase_invoice(p_file_url text, p_header jsonb, p_lines jsonb) RETURNS jsonb LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    RAISE EXCEPTION 'not implemented';
END
$$;
-- commit_assembly_order_v2 answers one object: ok boolean (true marks success), error text (why, when ok is not true).
CREATE FUNCTION public.commit_assembly_order_v2(p_header jsonb, p_inputs jsonb, p_outputs jsonb) RETURNS jsonb LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    RAISE EXCEPTION 'not implemented';
END
$$;
-- commit_production_order_v2 answers one object: ok boolean (true marks success), error text (why, when ok is not true).
CREATE FUNCTION public.commit_production_order_v2(p_header jsonb, p_outputs jsonb) RETURNS jsonb LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    RAISE EXCEPTION 'not implemented';
END
$$;
CREATE FUNCTION public.menu_categorization_items() RETURNS TABLE(item_code text, item_name text, category text, units numeric) LANGUAGE plpgsql STABLE AS $$
BEGIN
    RAISE EXCEPTION 'not implemented';
END
$$;
-- merge_products answers one object: ok boolean (true marks success), merged text (the deleted product's name), kept text (the kept product's name), invoice_lines_repointed integer, recipe_ingredients_repointed integer, error text (why, when ok is not true).
CREATE FUNCTION public.merge_products(p_keep_id text, p_merge_id text) RETURNS jsonb LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    RAISE EXCEPTION 'not implemented';
END
$$;
-- post_purchase_invoice answers one object: ok boolean (true marks success), lines_saved integer, products_created integer, wac_updated integer (products whose average cost changed), error text (why, when ok is not true).
CREATE FUNCTION public.post_purchase_invoice(p_header jsonb, p_lines jsonb) RETURNS jsonb LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    RAISE EXCEPTION 'not implemented';
END
$$;
CREATE FUNCTION public.product_search(p_limit integer DEFAULT NULL, p_q text DEFAULT NULL) RETURNS TABLE(id text, name text, unit text, wac numeric) LANGUAGE plpgsql STABLE AS $$
BEGIN
    RAISE EXCEPTION 'not implemented';
END
$$;
-- recipe_costing_list answers one object: ok boolean, error text (why, when ok is not true), rows jsonb (a list of recipe rows with their costs), summary jsonb ({priced, uncosted, avg_food, avg_shisha, avg_drink, avg_dessert}), total integer (recipes over every page).
CREATE FUNCTION public.recipe_costing_list(p_brand text DEFAULT NULL, p_limit integer DEFAULT NULL, p_offset integer DEFAULT NULL, p_q text DEFAULT NULL) RETURNS jsonb LANGUAGE plpgsql STABLE AS $$
BEGIN
    RAISE EXCEPTION 'not implemented';
END
$$;
-- save_recipe_costing answers one object: ok boolean (true marks success), ingredients_saved integer, error text (why, when ok is not true).
CREATE FUNCTION public.save_recipe_costing(p_ingredients jsonb, p_recipe_id text, p_selling_price numeric, p_target_cost_pct numeric, p_yield_qty numeric) RETURNS jsonb LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    RAISE EXCEPTION 'not implemented';
END
$$;
CREATE FUNCTION public.top_items(p_since date, p_branch text DEFAULT NULL, p_limit integer DEFAULT NULL) RETURNS TABLE(item_name text, total_qty numeric) LANGUAGE plpgsql STABLE AS $$
BEGIN
    RAISE EXCEPTION 'not implemented';
END
$$;
CREATE FUNCTION public.quillora_item_popularity(p_days integer) RETURNS TABLE(item_code text, item_name text, units numeric, revenue numeric) LANGUAGE plpgsql STABLE AS $$
BEGIN
    RAISE EXCEPTION 'not implemented';
END
$$;
CREATE FUNCTION public.quillora_menu_engineering_quadrant(p_days integer, p_brand text DEFAULT NULL) RETURNS TABLE(item_code text, item_name text, category text, channel text, classification text, units numeric, net_revenue numeric, food_cost_total numeric, net_margin_pct numeric) LANGUAGE plpgsql STABLE AS $$
BEGIN
    RAISE EXCEPTION 'not implemented';
END
$$;
-- recipe_costing_detail answers one object: ok boolean, error text (why, when ok is not true), recipe jsonb ({name, yield_qty, selling_price, target_cost_pct}), derived_price numeric (or null), lines jsonb (a list of {product_id, product_name, ingredient_name, qty, unit, wac, wac_at_entry}).
CREATE FUNCTION public.recipe_costing_detail(p_recipe_id text) RETURNS jsonb LANGUAGE plpgsql STABLE AS $$
BEGIN
    RAISE EXCEPTION 'not implemented';
END
$$;
CREATE FUNCTION public.hr_attendance_gaps() RETURNS TABLE(employee_id text, name text, branch_name text, days_present integer, days_since integer) LANGUAGE plpgsql STABLE AS $$
BEGIN
    RAISE EXCEPTION 'not implemented';
END
$$;
-- hr_on_shift_now answers one object: on_shift_ids jsonb (a list of the employee ids on shift now), worked_24h integer (people who worked in the last 24 hours), worked_24h_ids jsonb (a list of their ids).
CREATE FUNCTION public.hr_on_shift_now() RETURNS jsonb LANGUAGE plpgsql STABLE AS $$
BEGIN
    RAISE EXCEPTION 'not implemented';
END
$$;
CREATE FUNCTION public.quillora_overtime_from_punches(p_days integer, p_min_hours numeric) RETURNS TABLE(name text, work_date date, worked_hours numeric, ot_hours numeric, amount numeric) LANGUAGE plpgsql STABLE AS $$
BEGIN
    RAISE EXCEPTION 'not implemented';
END
$$;
CREATE FUNCTION public.payroll_branch_summary(p_mn integer, p_yr integer) RETURNS TABLE(branch text, gross numeric, net numeric, tax numeric, si numeric, emps integer, revenue numeric) LANGUAGE plpgsql STABLE AS $$
BEGIN
    RAISE EXCEPTION 'not implemented';
END
$$;
CREATE FUNCTION public.payroll_monthly_summary() RETURNS TABLE(month text, emp_count integer, gross numeric, net numeric, tax numeric, si numeric) LANGUAGE plpgsql STABLE AS $$
BEGIN
    RAISE EXCEPTION 'not implemented';
END
$$;
CREATE FUNCTION public.current_user_role() RETURNS text LANGUAGE plpgsql STABLE AS $$
BEGIN
    RAISE EXCEPTION 'not implemented';
END
$$;
-- quillora_labor_optimizer answers one object: summary jsonb ({labor_pct, target_pct}).
CREATE FUNCTION public.quillora_labor_optimizer(p_target numeric) RETURNS jsonb LANGUAGE plpgsql STABLE AS $$
BEGIN
    RAISE EXCEPTION 'not implemented';
END
$$;
-- get_pnl_summary answers one object: revenue numeric, payroll numeric, cogs numeric, opex numeric.
CREATE FUNCTION public.get_pnl_summary(p_branch_id text, p_month text) RETURNS jsonb LANGUAGE plpgsql STABLE AS $$
BEGIN
    RAISE EXCEPTION 'not implemented';
END
$$;
CREATE FUNCTION public.quillora_post_gl(p_from date, p_to date) RETURNS void LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    RAISE EXCEPTION 'not implemented';
END
$$;
-- sms_wallet answers one object: balance integer (messages left), allowance integer, used_month integer, history jsonb (a list of {created_at, delta, reason}).
CREATE FUNCTION public.sms_wallet() RETURNS jsonb LANGUAGE plpgsql STABLE AS $$
BEGIN
    RAISE EXCEPTION 'not implemented';
END
$$;
CREATE FUNCTION public.quillora_item_branch_breakdown(p_days integer, p_item_code text) RETURNS TABLE(branch_id text, units numeric, revenue numeric) LANGUAGE plpgsql STABLE AS $$
BEGIN
    RAISE EXCEPTION 'not implemented';
END
$$;
CREATE FUNCTION public.quillora_top_food_sellers_by_brand(p_days integer, p_limit integer DEFAULT NULL, p_sort text DEFAULT NULL) RETURNS TABLE(brand text, item_code text, item_name text, units numeric, revenue numeric) LANGUAGE plpgsql STABLE AS $$
BEGIN
    RAISE EXCEPTION 'not implemented';
END
$$;
CREATE FUNCTION public.access_approver_level() RETURNS text LANGUAGE plpgsql STABLE AS $$
BEGIN
    RAISE EXCEPTION 'not implemented';
END
$$;

-- Realtime: the tables whose changes the program listens to.
DO $$
BEGIN
    IF EXISTS (SELECT 1 FROM pg_publication WHERE pubname = 'supabase_realtime') THEN
        ALTER PUBLICATION supabase_realtime ADD TABLE public.broadcast_messages;
        ALTER PUBLICATION supabase_realtime ADD TABLE public.activity_events;
    END IF;
END
$$;

-- Storage buckets: public ones are read through their public address, the others
-- through signed links. The object paths the program writes:
--   floorplans (public): <branch_id>/floor_<epoch ms>.jpg
--   voucher-proofs (signed): v_<voucher id>_<epoch ms>.<extension> (the voucher photo), c_<voucher id>_<epoch ms>.<extension> (the cheque photo)
--   cctv-photos (public): cctv_<epoch ms>.png or cctv_<epoch ms>.mp4; never overwritten
--   task-proofs (public): <branch_id>/<epoch ms>_<selfie|outlet>.jpg
--   it_requests (public): it_<epoch ms>.jpg
--   maintenance-photos (public): maint_<epoch ms>.jpg or maint_<epoch ms>.mp4
--   waste-photos (public): waste_<epoch ms>.<jpg|png>
--   product-images (public): products/<product id>.jpg; overwritten on a new picture
--   invoices (signed): <epoch ms>_<invoice number made safe>.<extension>
--   employee-documents (signed): doc_<legacy employee code>_<document type, blanks as _>_<epoch ms>.jpg; overwritten
--   employee-photos (signed): employee_<employee id>_photo.jpg
--   cheque-photos (signed): cheque_<epoch ms>_<file name> (entry sheet), cheque_<cheque id>_<epoch ms>_<file name> (a scan added later); overwritten
--   company-assets (public): <tenant_id>/<logo_url|signature_url|stamp_url>_<epoch ms>.jpg
--   petty-cash-receipts (signed): petty_cash_<epoch ms>_<file name>
--   settlement-receipts (signed): manual/<tenant_id>/<branch_id>_<business day>.jpg (manual entry), <epoch ms>_<settlement day>_<batch number made safe>.<jpg|png> (a scanned slip)
--   signed-receipts (signed): <branch_id>/<business day>_<epoch ms>.<png|jpg>; never overwritten
--   void-receipts (signed): <branch_id>/<business day>_<epoch ms>.<png|jpg>; never overwritten
DO $$
BEGIN
    IF to_regclass('storage.buckets') IS NOT NULL THEN
        INSERT INTO storage.buckets (id, name, public) VALUES ('floorplans', 'floorplans', true) ON CONFLICT (id) DO NOTHING;
        INSERT INTO storage.buckets (id, name, public) VALUES ('voucher-proofs', 'voucher-proofs', false) ON CONFLICT (id) DO NOTHING;
        INSERT INTO storage.buckets (id, name, public) VALUES ('cctv-photos', 'cctv-photos', true) ON CONFLICT (id) DO NOTHING;
        INSERT INTO storage.buckets (id, name, public) VALUES ('task-proofs', 'task-proofs', true) ON CONFLICT (id) DO NOTHING;
        INSERT INTO storage.buckets (id, name, public) VALUES ('it_requests', 'it_requests', true) ON CONFLICT (id) DO NOTHING;
        INSERT INTO storage.buckets (id, name, public) VALUES ('maintenance-photos', 'maintenance-photos', true) ON CONFLICT (id) DO NOTHING;
        INSERT INTO storage.buckets (id, name, public) VALUES ('waste-photos', 'waste-photos', true) ON CONFLICT (id) DO NOTHING;
        INSERT INTO storage.buckets (id, name, public) VALUES ('product-images', 'product-images', true) ON CONFLICT (id) DO NOTHING;
        INSERT INTO storage.buckets (id, name, public) VALUES ('invoices', 'invoices', false) ON CONFLICT (id) DO NOTHING;
        INSERT INTO storage.buckets (id, name, public) VALUES ('employee-documents', 'employee-documents', false) ON CONFLICT (id) DO NOTHING;
        INSERT INTO storage.buckets (id, name, public) VALUES ('employee-photos', 'employee-photos', false) ON CONFLICT (id) DO NOTHING;
        INSERT INTO storage.buckets (id, name, public) VALUES ('cheque-photos', 'cheque-photos', false) ON CONFLICT (id) DO NOTHING;
        INSERT INTO storage.buckets (id, name, public) VALUES ('company-assets', 'company-assets', true) ON CONFLICT (id) DO NOTHING;
        INSERT INTO storage.buckets (id, name, public) VALUES ('petty-cash-receipts', 'petty-cash-receipts', false) ON CONFLICT (id) DO NOTHING;
        INSERT INTO storage.buckets (id, name, public) VALUES ('settlement-receipts', 'settlement-receipts', false) ON CONFLICT (id) DO NOTHING;
        INSERT INTO storage.buckets (id, name, public) VALUES ('signed-receipts', 'signed-receipts', false) ON CONFLICT (id) DO NOTHING;
        INSERT INTO storage.buckets (id, name, public) VALUES ('void-receipts', 'void-receipts', false) ON CONFLICT (id) DO NOTHING;
    END IF;
END
$$;

-- Edge functions (served by the functions service, not by this database), with the
-- request, answer and refusal fields the program relies on. A refusal is a status
-- other than 2xx whose JSON body carries the reason in "error".
--   send-push-notification
--     request.title text: the broadcast's title
--     request.body text: the broadcast's message
--     request.type text: "broadcast"
--     request.tenant_id text: the tenant whose app users are notified
--     answer (whole body) jsonb: not read: a failure only tells the sender the push did not go out
--   access-request
--     request.action text: lookup, send_otp, submit, status or decide
--     request.name text: lookup: the company's name as typed
--     request.tenant_id text: send_otp, submit, status: the company the lookup found
--     request.phone text: send_otp, submit, status
--     request.purpose text: send_otp: request or status
--     request.code text: submit, status: the code sent by SMS
--     request.full_name text: submit
--     request.email text: submit
--     request.branch_id text: submit: the branch asked for; decide: the branch granted, or null
--     request.position text: submit
--     request.employee_code text: submit
--     request.alias jsonb: submit: the lookup's alias of the company, or null
--     request.request_id text: decide: the access_requests row
--     request.decision text: decide: approve or reject
--     request.role_id text: decide approve: the role granted
--     request.employee_id text: decide approve: the employee record linked, or null
--     request.reason text: decide reject: why, sent to the person by SMS
--     answer.ok boolean: true marks acceptance
--     answer.reason text: why not, when ok is not true (a refusal key such as not_found or too_many)
--     answer.company jsonb: lookup: {tenant_id, name, brand, logo_url, requests_enabled, alias}
--     answer.branches jsonb: lookup: a list of {id, name, back_office, suggested}
--     answer.status text: status: pending, approved, rejected or expired
--     answer.email text: status: the address the invitation goes to
--     answer.created_at timestamptz: status: when the request was made
--   staff-portal
--     request.action text: send or verify
--     request.phone text: the employee's phone
--     request.code text: verify: the code sent by SMS
--     answer.ok boolean: true marks acceptance
--     answer.reason text: why not, when ok is not true (not_found, too_many, expired, ...)
--     answer.employee jsonb: verify: {name, role, department, branch_name}
--     answer.payslip jsonb: verify: the latest payslip: {pay_yr, pay_mnth, basic_sal, ttl_allow_pay, ttl_ern, ttl_ded, tax, si_empl, med_ins, a_day, o_day, d_day, net_pay}, or null
--     answer.attendance jsonb: verify: a list of {date, clock_in, clock_out}
--     answer.shifts jsonb: verify: a list of {date, shift_type, clock_in, clock_out}
--     answer.leave_balance jsonb: verify: the days left by kind: {al_bal, s_bal, a_bal, ul_bal}, or null
--     answer.leave_requests jsonb: verify: a list of {leave_type, from_date, status}
--   send-scheduled-reports
--     request.preview boolean: true: answer the message without sending it
--     request.report_types text[]: the schedule's report keys
--     request.report_type text: the first of report_types, or null
--     request.ai_prompt text: the schedule's own instruction, or null
--     answer.text text: the message as it would be sent
--   apex-proxy
--     request.action text: "orders_today"
--     request.date date: the business day
--     answer.status text: "success" marks success
--     answer.data jsonb: an object whose orders is the list of the day's point-of-sale orders
--     answer.error text: what went wrong when status is not "success" (else detail or message)
--   apex-shift-delivery
--     request.date date
--     answer.comps jsonb: a list of {bucket, amount}; bucket officer, hospitality or discount
--   notify-sms
--     request.phones text[]
--     request.message text
--     request.lang text: "en", whatever language the program shows
--     request.reason text: offer, voucher, maintenance or training
--     answer.sent integer: how many went out (read by the offer messages)
--     answer.error text: what went wrong; an answer naming one did not send
--     answer.ok boolean: true when the gateway took the messages (not read)
--   geofence-from-google
--     request (whole body) jsonb: none: the body is null
--     answer.filled integer: how many branch locations were filled
--   task-otp
--     request.action text: send or verify
--     request.employee_id text: the employee reporting, or null
--     request.phone text: the phone the code goes to
--     request.code text: verify only: the code the person typed
--     answer.ok boolean: verify: true when the code is right and not expired
--     answer.error text: send: what went wrong, null when the code was sent
--     answer.sent boolean: send: true when the code went out (not read; error tells a failure)
--   translate-cctv
--     request (whole body) jsonb: none: the body is null; the function translates the reports waiting for it
--     answer (whole body) jsonb: not read: the program neither waits for it nor reports its failure
--   claude-proxy
--     request.model text
--     request.max_tokens integer
--     request.system text
--     request.messages jsonb: a list of {role, content}; content may hold an image part
--     answer.text text
--   mt-external
--     request.token text: in the address's query (?token=): the outside technician's link to one request
--     answer (whole body) jsonb: the page the technician sees; the program only builds the link
--   ean-lookup
--     request.query text: the item's name
--     answer.ok boolean: true marks an answer
--     answer.candidates jsonb: a list of {code, name, brands}
--   extract-invoice
--     request.file_base64 text: the picture's bytes in base64
--     request.media_type text: "image/jpeg" or "image/png" or "application/pdf"
--     answer.ok boolean: true marks a reading
--     answer.error text: what went wrong when ok is not true
--     answer.data jsonb: {supplier_name, invoice_no, invoice_date, currency, subtotal, tax, total, lines: a list of {product_name, unit, qty, unit_price, line_total}}
--   menu-auto-categorise
--     request (whole body) jsonb: none: the body is null
--     answer.codes_categorised integer: how many menu codes were given a category
--   cheque-scan
--     request.file_base64 text: the picture's bytes in base64
--     request.media_type text: "image/jpeg" or "image/png"
--     answer.ok boolean: true marks a reading
--     answer.data jsonb: {cheque_no, bank_name, payee_name, amount, cheque_date "yyyy-MM-dd"}; a field not read is null
--   create-checkout-session
--     request.kind text: "sms_pack"
--     request.pack text: the pack's size in messages, as text
--     request.tenant_id text: the tenant whose wallet the pack fills
--     request.email text: the signed-in user's address, or null
--     answer.url text: the payment page the program opens
--   sms-broadcast
--     request.broadcast_id text: the broadcast_messages row sent
--     request.message text: the text
--     request.phones text[]: the numbers it goes to
--     request.lang text: "en" or "ar"
--     answer.sent integer: how many went out; absent marks no answer
--     answer.failed integer: how many did not
--     error.error text: "insufficient_credits" when the wallet is short (in the answer or in a refusal's body)
--     error.needed integer: with insufficient_credits: the messages needed
--     error.balance integer: with insufficient_credits: the wallet's balance
--   analyze-receipt
--     request.type text: signed or void
--     request.image_storage_path text: the slip's object path in signed-receipts or void-receipts
--     request.signer_name text: signed only: the name the slip was signed with, when known
--     answer.extracted jsonb: signed: {signature_desc, check_amount, discount_amount}; void: {item_name, amount, signature_count, reason, notes}
--     answer.fraud_risk text: signed: low, medium or high
--     answer.fraud_notes text: signed: why
--     answer.error text: what went wrong; present marks a failure
--   settlement-scan
--     request.file_base64 text: the picture's bytes in base64
--     request.media_type text: "image/jpeg" or "image/png"
--     answer.ok boolean: true marks a reading
--     answer.error text: what went wrong when ok is not true
--     answer.data jsonb: {settlement_date, terminal_id, batch_number, visa, mastercard, meeza, amex, other_card, cash_total, grand_total, transaction_count}
--   ceo-briefing
--     request.date date: the business day the figures are of (yesterday)
--     request.metrics jsonb: {currency, revenue_yesterday, revenue_vs_same_weekday_last_week_pct, covers_yesterday, avg_check_yesterday, month_to_date_revenue, top_branch, worst_branch, products_out_of_stock, low_stock_items, open_alerts, critical_alerts, food_cost_pct_last_month, labour_pct_last_month, gross_profit_last_month, avg_google_rating, waste_today, estimated_recoverable_revenue_per_day, pending_purchase_orders, items_to_reorder}; sales figures null when sales could not be read
--     answer.narrative text: the briefing; empty or absent: none
--     answer.recommendations jsonb: a list of texts
--   delete-account
--     request.confirm text: "DELETE"
--     answer (whole body) jsonb: not read: success signs the user out
--     error.error text: "last_owner" or "shared_account" (each has its own message); anything else is a general failure
--   apex-sales-sync
--     request.date date
--     answer.synced integer: how many branches were synced; present and not null marks success
--     answer.grand_total numeric: the day's total over the synced branches, or null
--     answer.error text: what went wrong, when synced is absent or null
--   pos-sync
--     request (whole body) jsonb: none: an empty object
--     answer (whole body) jsonb: not read: the sync runs on its own

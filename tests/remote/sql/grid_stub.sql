-- A stand-in for the grid program's database: the staging table and the five functions the
-- writer calls, each recording its arguments in a table the tests read back.
-- Test hooks: a grid line id of 9999 makes the staging insert fail (check constraint); a row in
-- stub_control with fail_staging set makes gui_process_staging raise; a grid line named
-- 'not-an-integer' gets an id that is no integer.

CREATE TABLE public.grid_data_staging (
    grid_line_id integer NOT NULL CHECK (grid_line_id <> 9999),
    utm_zone integer NOT NULL,
    easting double precision NOT NULL,
    northing double precision NOT NULL,
    points_in_bin integer NOT NULL,
    min_height double precision,
    max_height double precision,
    sum_height double precision,
    sum_height_squared double precision,
    min_intensity double precision,
    max_intensity double precision,
    sum_intensity double precision,
    sum_intensity_squared double precision,
    UNIQUE (utm_zone, easting, northing)
);

CREATE TABLE public.stub_control (fail_staging boolean NOT NULL DEFAULT false);

CREATE TABLE public.stub_boat_positions (
    seq serial PRIMARY KEY, ts timestamptz, lat text, lon text, heading text, speed text);
CREATE TABLE public.stub_grid_lines (
    id serial PRIMARY KEY, bin_size double precision, name text, record_type text,
    roll_offset integer, pitch_offset integer, heading_offset integer);
CREATE TABLE public.stub_timestamps (
    seq serial PRIMARY KEY, grid_line_id integer, first_bathy timestamptz, last_bathy timestamptz);
CREATE TABLE public.stub_staging_calls (
    seq serial PRIMARY KEY, is_last_chunk boolean, staged_rows bigint, timestamp_calls bigint);
CREATE TABLE public.stub_reference_calls (
    seq serial PRIMARY KEY, ids integer[], flag boolean);

CREATE FUNCTION public.gui_write_boat_position(ts timestamptz, lat text, lon text, heading text, speed text)
RETURNS void LANGUAGE sql AS $$
    INSERT INTO public.stub_boat_positions(ts, lat, lon, heading, speed) VALUES (ts, lat, lon, heading, speed);
$$;

CREATE FUNCTION public.gui_create_grid_line(bin_size double precision, name text, record_type text,
                                            roll_offset integer, pitch_offset integer, heading_offset integer)
RETURNS text LANGUAGE plpgsql AS $$
DECLARE new_id integer;
BEGIN
    INSERT INTO public.stub_grid_lines(bin_size, name, record_type, roll_offset, pitch_offset, heading_offset)
        VALUES (bin_size, name, record_type, roll_offset, pitch_offset, heading_offset) RETURNING id INTO new_id;
    IF name = 'not-an-integer' THEN
        RETURN 'line-' || new_id;
    END IF;
    RETURN new_id::text;
END;
$$;

CREATE FUNCTION public.gui_update_grid_line_timestamps(grid_line_id integer, first_bathy timestamptz,
                                                       last_bathy timestamptz)
RETURNS void LANGUAGE sql AS $$
    INSERT INTO public.stub_timestamps(grid_line_id, first_bathy, last_bathy) VALUES (grid_line_id, first_bathy, last_bathy);
$$;

CREATE FUNCTION public.gui_process_staging(is_last_chunk boolean)
RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    IF EXISTS (SELECT 1 FROM public.stub_control WHERE fail_staging) THEN
        RAISE EXCEPTION 'staging refused by the test';
    END IF;
    INSERT INTO public.stub_staging_calls(is_last_chunk, staged_rows, timestamp_calls)
        VALUES (is_last_chunk, (SELECT count(*) FROM public.grid_data_staging),
                (SELECT count(*) FROM public.stub_timestamps));
END;
$$;

CREATE FUNCTION public.nd_set_reference_grid_line(ids integer[], flag boolean)
RETURNS void LANGUAGE sql AS $$
    INSERT INTO public.stub_reference_calls(ids, flag) VALUES (ids, flag);
$$;

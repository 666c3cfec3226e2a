import { lightRow, seedMirror } from '../../test_support/mirror';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { installFakeShell, removeFakeShell } from '../../test_support/fake_shell';
import { recordWith } from '../../test_support/snapshots';
import { useEnglish } from '../../test_support/translation';
import { historyRecordToWire } from '../history_record';
import { settle } from '../../test_support/settle';
import { HistoryPage, ROWS_PER_PAGE } from './HistoryPage';

beforeAll(useEnglish);

afterEach(() => {
  cleanup();
  removeFakeShell();
  localStorage.clear();
});

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((done) => (resolve = done));
  return { promise, resolve };
}

describe('HistoryPage', () => {
  it('tells an empty history from a search without matches (blank search counts as none)', async () => {
    render(<HistoryPage activeId="" onOpen={() => {}} />);
    await settle();
    screen.getByText('No creation history yet.');
    const search = screen.getByPlaceholderText('Search history');
    fireEvent.change(search, { target: { value: '   ' } });
    await settle();
    screen.getByText('No creation history yet.');
    fireEvent.change(search, { target: { value: 'zzz' } });
    await settle();
    screen.getByText('No matching history.');
  });

  it('shows the answer of the latest search even when an earlier one answers later', async () => {
    localStorage.setItem('tessellarium_sqlite_history_migrated_v1', 'true');
    const pending = new Map<string, ReturnType<typeof deferred<unknown>>>();
    installFakeShell((command, args) => {
      if (command !== 'db_list_history_rows') return true;
      const query = (args as { request: { query: string } }).request.query;
      const wait = deferred<unknown>();
      pending.set(query, wait);
      return wait.promise;
    });
    render(<HistoryPage activeId="" onOpen={() => {}} />);
    const search = screen.getByPlaceholderText('Search history');
    fireEvent.change(search, { target: { value: 'a' } });
    await waitFor(() => expect(pending.has('a')).toBe(true));
    fireEvent.change(search, { target: { value: 'ab' } });
    await waitFor(() => expect(pending.has('ab')).toBe(true));
    pending.get('ab')!.resolve([historyRecordToWire(recordWith({ id: 'final', title: 'final answer' }))]);
    await settle();
    pending.get('a')!.resolve([historyRecordToWire(recordWith({ id: 'stale', title: 'stale answer' }))]);
    await settle();
    screen.getByText('final answer');
    expect(screen.queryByText('stale answer')).toBeNull();
  });

  it('renames on Enter, and neither a blank text nor Escape renames', async () => {
    const invoke = installFakeShell((command) => (command === 'db_list_history_rows' ? null : true));
    localStorage.setItem('tessellarium_sqlite_history_migrated_v1', 'true');
    seedMirror([recordWith({ id: 'a', title: 'first' })]);
    render(<HistoryPage activeId="" onOpen={() => {}} />);
    await settle();
    const renames = () => invoke.mock.calls.filter(([command]) => command === 'db_rename_history');

    fireEvent.click(screen.getByLabelText('Rename'));
    fireEvent.change(screen.getByRole('textbox', { name: 'Rename' }), { target: { value: '  ' } });
    fireEvent.keyDown(screen.getByRole('textbox', { name: 'Rename' }), { key: 'Enter' });
    fireEvent.click(screen.getByLabelText('Rename'));
    fireEvent.change(screen.getByRole('textbox', { name: 'Rename' }), { target: { value: 'other' } });
    fireEvent.keyDown(screen.getByRole('textbox', { name: 'Rename' }), { key: 'Escape' });
    await settle();
    expect(renames()).toEqual([]);

    fireEvent.click(screen.getByLabelText('Rename'));
    fireEvent.change(screen.getByRole('textbox', { name: 'Rename' }), { target: { value: 'second' } });
    fireEvent.keyDown(screen.getByRole('textbox', { name: 'Rename' }), { key: 'Enter' });
    await settle();
    expect(renames()).toEqual([['db_rename_history', { request: { id: 'a', title: 'second' } }]]);
    screen.getByText('second');
  });

  it('a cancelled delete calls nothing; opening marks read, opens and reports the change', async () => {
    seedMirror([recordWith({ id: 'a', title: 'first', unread: true })]);
    const onOpen = vi.fn();
    const onDelete = vi.fn();
    const onRecordsChange = vi.fn();
    render(<HistoryPage activeId="a" onOpen={onOpen} onDelete={onDelete} onRecordsChange={onRecordsChange} />);
    await settle();
    const confirm = vi.spyOn(window, 'confirm').mockReturnValue(false);
    fireEvent.click(screen.getByLabelText('Delete'));
    await settle();
    expect(confirm).toHaveBeenCalledWith('Delete this history item?');
    expect([onDelete.mock.calls.length, onRecordsChange.mock.calls.length]).toEqual([0, 0]);
    fireEvent.click(screen.getByText('first'));
    await settle();
    expect(onOpen).toHaveBeenCalledWith(expect.objectContaining({ id: 'a' }));
    expect(onRecordsChange).toHaveBeenCalledTimes(1);
  });

  it("draws the rows a page at a time, from the store's light rows", async () => {
    localStorage.setItem('tessellarium_sqlite_history_migrated_v1', 'true');
    const rows = Array.from({ length: 150 }, (_, index) => lightRow(historyRecordToWire(recordWith({ id: `r${index}`, title: `row ${index}` }))));
    installFakeShell((command) => (command === 'db_list_history_rows' ? rows : true));
    const { container } = render(<HistoryPage activeId="" onOpen={() => {}} />);
    await settle();
    expect(container.querySelectorAll('.history-row')).toHaveLength(ROWS_PER_PAGE);
    screen.getByText('row 0');
  });

  it('labels types and status marks, running first, then failed, then unread', async () => {
    seedMirror([
      recordWith({ id: 'a', title: 'one', type: 'image', status: 'running', unread: true, updatedAt: '2026-01-03T00:00:00Z' }),
      recordWith({ id: 'b', title: 'two', type: 'poster', status: 'failed', unread: true, updatedAt: '2026-01-02T00:00:00Z' }),
      recordWith({ id: 'c', title: 'three', unread: true, updatedAt: '2026-01-01T00:00:00Z' }),
    ]);
    const { container } = render(<HistoryPage activeId="" onOpen={() => {}} />);
    await settle();
    const marks = [...container.querySelectorAll('.history-row .status-mark')].map((mark) => mark.getAttribute('data-status'));
    expect(marks).toEqual(['running', 'failed', 'unread']);
    expect(screen.getAllByTitle('小红书图文')[0].textContent).toBe('图文');
    expect(screen.getByTitle('海报创作').textContent).toBe('海报');
  });
});

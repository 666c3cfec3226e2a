import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { OutlineData } from '../../../shared/workflow_snapshot';
import { ResultsRun } from '../results_run';
import { ResultsRunContext } from '../results_store';
import { useWorkflowStore } from '../../workspace/store';
import { ArticleBlockEditor } from './ArticleBlockEditor';

const store = () => useWorkflowStore.getState();

const OUTLINE: OutlineData = { type: 'article', illustrations: [{ index: 1, marker: '{{TS_IMG_1}}', content: '图一' }] };

// The editor over a results run that starts nothing: the tests change the
// text through the editor and read it back from the run.
function Editor({ run }: { run: ResultsRun }) {
  const outline = useWorkflowStore((workflow) => workflow.outlineData) ?? OUTLINE;
  return (
    <ResultsRunContext.Provider value={run}>
      <ArticleBlockEditor outline={outline} now={0} disabled={false} />
    </ResultsRunContext.Provider>
  );
}

function mount(text: string): ResultsRun {
  useWorkflowStore.setState({ contentType: 'article', outlineData: OUTLINE, finalContent: { articleEditorContent: text } });
  const run = new ResultsRun();
  function Holder() {
    const [held] = useState(run);
    return <Editor run={held} />;
  }
  render(<Holder />);
  return run;
}

const areas = () => screen.getAllByPlaceholderText('在此编辑文章内容...') as HTMLTextAreaElement[];

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  useWorkflowStore.setState(useWorkflowStore.getInitialState(), true);
  localStorage.clear();
});

describe('the article block editor', () => {
  // A key naming the block's end offset remounted its text area on every keystroke.
  it('keeps the text area and its focus while a block is typed in', () => {
    const run = mount('# 标题\n\n正文');
    const paragraph = areas()[1];
    paragraph.focus();
    for (const value of ['正文一', '正文一二', '正文一二三']) fireEvent.change(document.activeElement!, { target: { value } });
    expect(areas()[1]).toBe(paragraph);
    expect(document.activeElement).toBe(paragraph);
    expect(run.getState().content).toBe('# 标题\n\n正文一二三');
  });

  // Each block used to be re-read trimmed: a line feed or space typed at its
  // end vanished from under the caret and reappeared after the next word.
  it.each([
    { label: 'a line feed', typed: ['第一行\n', '第一行\n第二行'], want: '第一行\n第二行', blocks: ['第一行\n第二行'] },
    { label: 'spaces', typed: ['AI ', 'AI tools ', 'AI tools help'], want: 'AI tools help', blocks: ['AI tools help'] },
    { label: 'a new paragraph', typed: ['第一行\n', '第一行\n\n', '第一行\n\n第二段'], want: '第一行\n\n第二段', blocks: ['第一行', '第二段'] },
  ])('keeps $label typed at the end of a block, and forms the blocks again once it is left', ({ typed, want, blocks }) => {
    const run = mount(typed[0].startsWith('AI') ? 'AI' : '第一行');
    const area = areas()[0];
    area.focus();
    for (const value of typed) {
      fireEvent.change(area, { target: { value } });
      expect(area.value).toBe(value);
      expect(run.getState().content).toBe(value);
    }
    expect(run.getState().content).toBe(want);
    fireEvent.blur(area);
    expect(areas().map((element) => element.value)).toEqual(blocks);
    expect(areas()[0]).toBe(area);
  });

  it('keeps a space and a line feed typed at the end of a component field', () => {
    const run = mount('<section class="ts-data-card">\n<p><strong>AI</strong></p>\n<p>第一行</p>\n</section>');
    const title = screen.getByLabelText('标题') as HTMLInputElement;
    const body = screen.getByLabelText('内容') as HTMLTextAreaElement;
    fireEvent.change(title, { target: { value: 'AI ' } });
    expect(title.value).toBe('AI ');
    fireEvent.change(title, { target: { value: 'AI tools' } });
    fireEvent.change(body, { target: { value: '第一行\n' } });
    expect(body.value).toBe('第一行\n');
    fireEvent.change(body, { target: { value: '第一行\n第二行' } });
    expect(run.getState().content).toBe('<section class="ts-data-card">\n<p><strong>AI tools</strong></p>\n<p>第一行</p>\n<p>第二行</p>\n</section>');
    expect(title.value).toBe('AI tools');
  });

  it('switches a two-line quote to a heading and deletes a block, leaving one blank line', () => {
    const run = mount('甲\n\n> 引\n> 用\n\n乙');
    fireEvent.change(screen.getAllByLabelText('切换文本样式')[1], { target: { value: 'h2' } });
    expect(run.getState().content).toBe('甲\n\n## 引 用\n\n乙');
    fireEvent.click(screen.getAllByTitle('删除这一块')[1]);
    expect(run.getState().content).toBe('甲\n\n乙');
  });

  it('inserts a card at the insertion point between two paragraphs', () => {
    const run = mount('甲\n\n乙');
    fireEvent.click(screen.getAllByTitle('在这里插入内容')[1]);
    fireEvent.click(screen.getByRole('menuitem', { name: /金句卡/ }));
    expect(run.getState().content).toMatch(/^甲\n\n<section class="ts-quote-card">[\s\S]*<\/section>\n+乙$/);
    expect(screen.queryByRole('menu')).toBeNull();
  });

  it('adds a list row that stays until it is filled, and writes only filled items', () => {
    const run = mount('<section class="ts-step-card">\n<ol>\n<li>一</li>\n</ol>\n</section>');
    fireEvent.click(screen.getByRole('button', { name: '添加步骤' }));
    expect(screen.getAllByLabelText(/^步骤 \d$/)).toHaveLength(2);
    expect(run.getState().content).toContain('<li>一</li>\n</ol>');
    fireEvent.change(screen.getByLabelText('步骤 2'), { target: { value: '二' } });
    expect(run.getState().content).toContain('<li>一</li>\n<li>二</li>\n</ol>');
    fireEvent.click(within(screen.getByLabelText('步骤 1').parentElement!).getByTitle('删除这一项'));
    expect(run.getState().content).toContain('<ol>\n<li>二</li>\n</ol>');
  });

  it('inserts an illustration waiting for its prompt, numbered after every known one, and deletes it again', () => {
    const run = mount('甲\n\n乙\n\n{{TS_IMG_4}}');
    fireEvent.click(screen.getAllByTitle('在这里插入内容')[1]);
    fireEvent.click(screen.getByRole('menuitem', { name: /正文插图/ }));
    expect(run.getState().content).toBe('甲\n\n{{TS_IMG_5}}\n\n乙\n\n{{TS_IMG_4}}');
    expect(run.getState().items).toEqual([{ id: 5, status: 'pending' }]);
    expect(store().outlineData?.illustrations?.map((entry) => entry.index)).toEqual([1, 5]);
    const card = screen.getByTestId('illustration-5');
    within(card).getByText('保存提示词后会生成图片');
    expect((within(card).getByRole('button', { name: '保存并生成' }) as HTMLButtonElement).disabled).toBe(false);
    fireEvent.click(within(card).getByTitle('删除这张正文插图'));
    expect(run.getState().content).toBe('甲\n\n乙\n\n{{TS_IMG_4}}');
    expect(run.getState().items).toEqual([]);
    expect(store().outlineData?.illustrations?.map((entry) => entry.index)).toEqual([1]);
  });
});

describe('AI edits of one block', () => {
  it('rewrites the selected phrase only; a failure alerts and keeps the overlay with its instruction', async () => {
    const answers = [new Response('', { status: 502 }), Response.json({ modified_text: '更短的话' })];
    vi.stubGlobal('fetch', () => Promise.resolve(answers.shift()));
    const alert = vi.spyOn(window, 'alert').mockImplementation(() => {});
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const run = mount('第一句。第二句很长很长。');
    const area = areas()[0];
    area.setSelectionRange(4, 12);
    fireEvent.select(area);
    fireEvent.click(screen.getByTitle('AI 改写这一块'));
    const overlay = screen.getByRole('group', { name: '改写选中文字' });
    fireEvent.change(within(overlay).getByRole('textbox'), { target: { value: '缩短' } });
    fireEvent.click(within(overlay).getByRole('button', { name: '确定修改' }));
    await waitFor(() => expect(alert).toHaveBeenCalledTimes(1));
    expect(run.getState().content).toBe('第一句。第二句很长很长。');
    expect((within(overlay).getByRole('textbox') as HTMLTextAreaElement).value).toBe('缩短');
    fireEvent.click(within(overlay).getByRole('button', { name: '确定修改' }));
    await waitFor(() => expect(run.getState().content).toBe('第一句。更短的话'));
    expect(screen.queryByRole('group')).toBeNull();
  });
});

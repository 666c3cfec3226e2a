import { describe, expect, it } from 'vitest';
import { pageEditText, setLayoutInContent } from './page_brief';

describe('pageEditText', () => {
  it('rewrites a Markdown brief into labelled lines and drops page markers', () => {
    const content = [
      '【封面】',
      '页面类型：封面',
      '**[布局]** list',
      '# 五个省钱技巧',
      '*学生党必看*',
      '**[画面]** 桌面上的账本',
      '**[钩子]**  翻到最后有彩蛋',
      '**画面**：暖色灯光',
      '',
      '',
      '',
      '结尾',
    ].join('\n');
    expect(pageEditText({ content })).toBe(
      [
        '版式：清单列表',
        '标题：五个省钱技巧',
        '副标题：学生党必看',
        '画面：桌面上的账本',
        '钩子：翻到最后有彩蛋',
        '画面：暖色灯光',
        '',
        '结尾',
      ].join('\n'),
    );
  });

  it('builds the brief from the fields when there is no content', () => {
    expect(
      pageEditText({ layout: 'comparison', title: '标题', subtitle: '副', text_content: ['一', '二'], visual_concept: '对比图', swipe_hook: '下一页' }),
    ).toBe('版式：左右对比\n\n标题：标题\n\n副标题：副\n\n画面文字：\n- 一\n- 二\n\n画面：对比图\n\n钩子：下一页');
  });
});

describe('setLayoutInContent', () => {
  it.each([
    { name: 'a blank brief stays', content: '  ', want: '  ' },
    { name: 'a labelled layout line is replaced', content: '标题：x\n版式: 旧\n版式：再一个', want: '标题：x\n版式：步骤流程\n版式：再一个' },
    { name: 'a layout tag is replaced', content: '**[布局]** dense\n# 标题', want: '**[布局]** flow\n# 标题' },
    { name: 'the tag goes first', content: '# 标题', want: '**[布局]** flow\n# 标题' },
    { name: 'after a page marker the tag goes second', content: '【内页】\n# 标题', want: '【内页】\n**[布局]** flow\n# 标题' },
  ])('$name', ({ content, want }) => {
    expect(setLayoutInContent(content, 'flow')).toBe(want);
  });
});
